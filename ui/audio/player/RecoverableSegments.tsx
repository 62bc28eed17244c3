import { Pause, Play, RotateCw } from 'lucide-react';

import { cn } from '../../components/cn';
import { Button } from '../../components/Button';

export interface RecoverableSegmentsProps {
  segments: readonly { index: number; text: string }[];
  // The line under the heading, as each page words it.
  hint: string;
  // The list's accessible name, where a page gives one.
  listLabel?: string;
  busy: boolean;
  isPreviewing: (index: number) => boolean;
  isRecreating: (index: number) => boolean;
  onTogglePreview: (index: number) => void;
  onRecreate: (index: number) => void;
}

// The segments of one audio, each to be heard alone or made again alone.
export function RecoverableSegments({
  segments,
  hint,
  listLabel,
  busy,
  isPreviewing,
  isRecreating,
  onTogglePreview,
  onRecreate,
}: RecoverableSegmentsProps) {
  return (
    <div className="flex flex-col gap-2">
      <div>
        <p className="text-sm font-semibold text-text">Etapas recuperáveis</p>
        <p className="text-xs text-text-muted">{hint}</p>
      </div>
      <ul aria-label={listLabel} className="grid grid-cols-1 gap-2 md:grid-cols-2">
        {segments.map((segment) => {
          const number = segment.index + 1;
          const previewing = isPreviewing(segment.index);
          const previewLabel = previewing ? `Pausar etapa ${number}` : `Ouvir etapa ${number}`;
          return (
            <li key={segment.index} className="flex items-center gap-2 rounded-xl border border-border px-3 py-2">
              <div className="min-w-0 flex-1">
                <p className="text-xs font-semibold text-text">{`Etapa ${number}`}</p>
                <p className="truncate text-xs text-text-muted" title={segment.text}>
                  {segment.text}
                </p>
              </div>
              <Button
                type="button"
                size="icon"
                variant="ghost"
                className="size-8"
                title={previewLabel}
                aria-label={previewLabel}
                onClick={() => onTogglePreview(segment.index)}
              >
                {previewing ? (
                  <Pause className="size-4" aria-hidden="true" />
                ) : (
                  <Play className="size-4" aria-hidden="true" />
                )}
              </Button>
              <Button
                type="button"
                size="icon"
                variant="ghost"
                className="size-8 text-primary"
                title={`Recriar somente a etapa ${number}`}
                aria-label={`Recriar somente a etapa ${number}`}
                disabled={busy}
                onClick={() => onRecreate(segment.index)}
              >
                <RotateCw className={cn('size-4', isRecreating(segment.index) && 'animate-spin')} aria-hidden="true" />
              </Button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
