import { Clock, ListMusic, LoaderCircle, RefreshCw } from 'lucide-react';
import { useId, useState } from 'react';

import { KeptAudioPlayer } from './KeptAudioPlayer';
import { formatSegmentDuration, type NarrationSegment, type NarrationSession } from './narrationSession';
import type { KeptAudio } from './useKeptAudio';

export interface NarrationReviewProps {
  narration: NarrationSession;
  narrationMessage: string | null;
  regeneratingSegmentIndex: number | null;
  // preparing, generating or recreating: the texts are locked
  busy: boolean;
  // busy, or the model or backend not ready: nothing may be recreated
  blocked: boolean;
  keptAudio: KeptAudio;
  // the whole narration's audio is gone, and its notice speaks for the segments
  audioGone: boolean;
  onRecreateSegment: (index: number, text: string) => void;
}

export const NARRATION_HINT = 'O trecho anterior só será substituído depois que o novo áudio for validado.';

// A draft holds the file its segment had when it was typed: once the
// backend gives the segment a new file, its own text shows again.
interface Drafts {
  sessionId: string;
  byIndex: ReadonlyMap<number, { file: string; text: string }>;
}

function shownText(drafts: Drafts, sessionId: string, segment: NarrationSegment): string {
  const draft = drafts.sessionId === sessionId ? drafts.byIndex.get(segment.index) : undefined;
  return draft && draft.file === segment.file ? draft.text : segment.text;
}

export function NarrationReview({
  narration,
  narrationMessage,
  regeneratingSegmentIndex,
  busy,
  blocked,
  keptAudio,
  audioGone,
  onRecreateSegment,
}: NarrationReviewProps) {
  const headingId = useId();
  const [drafts, setDrafts] = useState<Drafts>({ sessionId: '', byIndex: new Map() });
  const count = narration.segments.length;

  const edit = (segment: NarrationSegment, text: string) =>
    setDrafts((current) => {
      const byIndex = new Map(current.sessionId === narration.sessionId ? current.byIndex : []);
      byIndex.set(segment.index, { file: segment.file, text });
      return { sessionId: narration.sessionId, byIndex };
    });

  return (
    <section
      aria-labelledby={headingId}
      className="flex flex-col gap-3 border-t border-border/70 pt-4 dark:border-white/10"
    >
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h4 id={headingId} className="flex items-center gap-2 text-base font-semibold">
          <ListMusic className="size-4 text-primary" aria-hidden="true" />
          Trechos da narração
        </h4>
        <span className="text-xs font-semibold text-text-muted">
          {count} {count === 1 ? 'trecho' : 'trechos'}
        </span>
      </div>
      <p className="text-sm text-text-muted">
        Corrija o texto e recrie somente o trecho necessário. O áudio completo será remontado sem gerar novamente os
        demais.
      </p>
      <ol className="flex max-h-[28rem] flex-col gap-3 overflow-y-auto pr-1">
        {narration.segments.map((segment) => {
          const number = segment.index + 1;
          const text = shownText(drafts, narration.sessionId, segment);
          const recreating = regeneratingSegmentIndex === segment.index;
          const fieldId = `${headingId}-segment-${segment.index}`;
          return (
            <li
              key={`${segment.index}-${segment.file}`}
              className="flex flex-col gap-2 rounded-xl border border-border/70 bg-background p-3 dark:border-white/10"
            >
              <div className="flex items-center justify-between gap-2 text-sm">
                <span className="font-semibold">Trecho {number}</span>
                <span className="inline-flex items-center gap-1 text-xs text-text-muted">
                  <Clock className="size-3.5" aria-hidden="true" />
                  {formatSegmentDuration(segment.durationSeconds)}
                </span>
              </div>
              <label htmlFor={fieldId} className="sr-only">
                Texto do trecho {number}
              </label>
              <textarea
                id={fieldId}
                rows={3}
                value={text}
                disabled={busy}
                onChange={(event) => edit(segment, event.target.value)}
                className="w-full resize-y rounded-lg border border-border bg-surface px-3 py-2 text-sm text-text disabled:cursor-not-allowed disabled:opacity-70"
              />
              <KeptAudioPlayer
                preload="metadata"
                src={segment.audioUrl}
                kept={keptAudio}
                notice={!audioGone}
                className="w-full"
              />
              <div className="flex justify-end">
                <button
                  type="button"
                  disabled={blocked || text.trim() === '' || text === segment.text}
                  onClick={() => onRecreateSegment(segment.index, text)}
                  className="inline-flex items-center gap-2 rounded-full border border-primary px-3 py-1.5 text-xs font-semibold text-primary transition-colors hover:bg-primary/10 disabled:cursor-not-allowed disabled:border-border disabled:text-text-muted disabled:hover:bg-transparent"
                >
                  {recreating ? (
                    <LoaderCircle className="size-3.5 animate-spin" aria-hidden="true" />
                  ) : (
                    <RefreshCw className="size-3.5" aria-hidden="true" />
                  )}
                  {recreating ? 'Recriando…' : 'Recriar trecho'}
                </button>
              </div>
            </li>
          );
        })}
      </ol>
      <p aria-live="polite" className="text-sm text-text-muted">
        {narrationMessage ?? NARRATION_HINT}
      </p>
    </section>
  );
}
