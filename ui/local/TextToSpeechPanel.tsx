import { ClipboardPaste } from 'lucide-react';
import type { RefObject } from 'react';

import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import { useLocalShell } from '../models/localShell';
import { ExpressionPicker } from './ExpressionPicker';
import { characterCountText } from './textInsertion';
import { VoiceList, type VoiceListProps } from './VoiceList';

// The text is the stored draft, read from the local shell.
export interface TextEditorProps {
  textInputRef: RefObject<HTMLTextAreaElement | null>;
  expressionPickerOpen: boolean;
  onToggleExpressionPicker: () => void;
  onCloseExpressionPicker: () => void;
  onInsertExpressionTag: (tag: string) => void;
  onPasteText: () => void;
}

// The text box with its count, the expression picker and the paste button;
// the clone tab shows the same.
export function TextEditor({
  placeholder = 'Digite ou cole o texto aqui…',
  ...props
}: TextEditorProps & { placeholder?: string }) {
  const { preferences, updatePreferences } = useLocalShell();
  return (
    <div className="flex flex-col gap-3">
      <textarea
        ref={props.textInputRef}
        aria-label="Texto para gerar"
        value={preferences.textDraft}
        onChange={(event) => updatePreferences({ textDraft: event.target.value })}
        rows={7}
        placeholder={placeholder}
        className="min-h-32 w-full resize-y rounded-xl border border-border bg-background px-4 py-3 text-sm leading-relaxed text-text placeholder:text-text-muted focus:border-primary focus:outline-none"
      />
      <div className="flex flex-wrap items-center justify-between gap-3">
        <span className="text-xs text-text-muted tabular-nums">{characterCountText(preferences.textDraft)}</span>
        <div className="flex flex-wrap items-center gap-2">
          <ExpressionPicker
            open={props.expressionPickerOpen}
            onToggle={props.onToggleExpressionPicker}
            onClose={props.onCloseExpressionPicker}
            onInsert={props.onInsertExpressionTag}
          />
          <button
            type="button"
            onClick={props.onPasteText}
            className="inline-flex items-center gap-2 rounded-full border border-border px-3 py-2 text-xs font-semibold text-text transition-colors hover:border-primary hover:bg-primary/10"
          >
            <ClipboardPaste className="size-4 text-primary" aria-hidden="true" />
            Colar texto
          </button>
        </div>
      </div>
    </div>
  );
}

type VoiceListShown = Omit<VoiceListProps, 'onSelect' | 'onPreview'>;

export interface TextToSpeechPanelProps extends VoiceListShown, TextEditorProps {
  onSelectVoice: VoiceListProps['onSelect'];
  onPreviewVoice: VoiceListProps['onPreview'];
}

export function TextToSpeechPanel(props: TextToSpeechPanelProps) {
  return (
    <LiquidMetalFrame borderWidth={2} contentClassName="p-5">
      <section aria-label="Texto para voz" className="flex flex-col gap-5">
        <VoiceList
          userPresets={props.userPresets}
          voices={props.voices}
          selectedVoice={props.selectedVoice}
          selectedVoiceSource={props.selectedVoiceSource}
          previewingId={props.previewingId}
          onSelect={props.onSelectVoice}
          onPreview={props.onPreviewVoice}
          onDeletePreset={props.onDeletePreset}
          onReopenVoiceDesign={props.onReopenVoiceDesign}
        />
        <TextEditor {...props} />
      </section>
    </LiquidMetalFrame>
  );
}
