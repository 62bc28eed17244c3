import { useRef, type Ref, type UIEvent } from 'react';

import { cn } from '../components/cn';
import type { TaggedTextPart } from '../gemini/text/tagPatterns';
import { splitTaggedText } from './taggedText';

export interface TaggedTextBoxProps {
  id: string;
  value: string;
  onChange: (value: string) => void;
  rows: number;
  placeholder?: string;
  describedBy?: string;
  disabled?: boolean;
  className?: string;
  textareaRef?: Ref<HTMLTextAreaElement>;
  label?: string;
  // which runs are tags: the first page's brackets unless told
  split?: (text: string) => TaggedTextPart[];
}

// Both layers take these, so the drawn text lies exactly under the input's.
const metrics =
  '[scrollbar-gutter:stable] rounded-xl border px-4 py-3 text-sm leading-6 whitespace-pre-wrap break-words [overflow-wrap:anywhere] font-sans';

// A chip that keeps the text's own width: the weight comes from a stroke and
// the padding from a shadow, so the caret never drifts from what is drawn.
const chip =
  'rounded-[0.3rem] [-webkit-text-stroke:0.4px_currentColor] text-[#9A4C35] bg-[#FCE9E2] shadow-[0_0_0_2px_#FCE9E2] dark:text-[#FFB199] dark:bg-[#6B3424]/45 dark:shadow-[0_0_0_2px_rgb(107_52_36/0.45)]';

// A plain, editable text box whose tag runs show as orange chips: an
// input with transparent text over a layer that draws the text.
export function TaggedTextBox({
  id,
  value,
  onChange,
  rows,
  placeholder,
  describedBy,
  disabled,
  className,
  textareaRef,
  label,
  split = splitTaggedText,
}: TaggedTextBoxProps) {
  const layer = useRef<HTMLDivElement>(null);
  const follow = (event: UIEvent<HTMLTextAreaElement>) => {
    if (!layer.current) return;
    layer.current.scrollTop = event.currentTarget.scrollTop;
    layer.current.scrollLeft = event.currentTarget.scrollLeft;
  };
  return (
    <div className={cn('relative', className)}>
      <div
        ref={layer}
        aria-hidden="true"
        className={cn(
          'morvane-tag-overlay pointer-events-none absolute inset-0 overflow-hidden border-transparent bg-surface text-text',
          metrics,
        )}
      >
        {value === '' && placeholder ? (
          <span className="text-[var(--text-soft)] opacity-70">{placeholder}</span>
        ) : (
          split(value).map((part, index) =>
            part.isTag ? (
              <span key={index} className={chip}>
                {part.text}
              </span>
            ) : (
              <span key={index}>{part.text}</span>
            ),
          )
        )}
        {/* a last line break would otherwise take no height */}
        {'\u200b'}
      </div>
      <textarea
        ref={textareaRef}
        id={id}
        rows={rows}
        value={value}
        spellCheck={false}
        disabled={disabled}
        aria-label={label}
        aria-describedby={describedBy}
        onChange={(event) => onChange(event.target.value)}
        onScroll={follow}
        className={cn(
          'morvane-tag-input relative block w-full resize-y border-border bg-transparent text-transparent caret-[var(--text-strong)] outline-none',
          'selection:bg-primary/30 focus-visible:ring-2 focus-visible:ring-primary disabled:cursor-not-allowed disabled:opacity-60',
          metrics,
        )}
      />
    </div>
  );
}
