// The "Gravar agora" tab of the reference field: the sentence to read, the
// recorder's live area with its error beside the button, so that a press
// that fails shows why where the user looks, and the promise that nothing
// leaves the computer.

import { LoaderCircle, Mic, RotateCcw, Square } from 'lucide-react';

import { cn } from '../../components/cn';
import { errorTone } from '../../components/errorTone';
import type { VoiceRecorder } from './useVoiceRecorder';
import { MAX_RECORDING_SECONDS, SUGGESTED_SENTENCE } from './voiceRecorder';

const actionButton =
  'inline-flex items-center justify-center gap-2 rounded-xl border px-4 py-2.5 text-sm font-semibold transition-colors disabled:cursor-not-allowed';
const primaryButton = cn(actionButton, 'border-primary bg-primary text-on-primary hover:bg-primary-hover');

function LevelBar({ level }: { level: number }) {
  const percent = level * 100;
  return (
    <div
      role="meter"
      aria-label="Nível do microfone"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(percent)}
      className="h-2 w-full overflow-hidden rounded-full bg-progress-track"
    >
      <div
        className="h-full rounded-full bg-progress-fill transition-[width] duration-75"
        style={{ width: `${Math.max(2, percent)}%` }}
      />
    </div>
  );
}

function LiveArea({ recorder }: { recorder: VoiceRecorder }) {
  switch (recorder.status) {
    case 'requesting':
      return (
        <p className="flex items-center gap-2 text-sm text-text-muted">
          <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
          Aguardando permissão do microfone...
        </p>
      );
    case 'countdown':
      return <p className="font-serif text-5xl font-bold tabular-nums text-primary">{recorder.countdown}</p>;
    case 'recording':
      return (
        <div className="flex w-full flex-col gap-3">
          <div className="flex items-center gap-3">
            <span className="size-2.5 shrink-0 animate-pulse rounded-full bg-primary" aria-hidden="true" />
            <p className="text-sm font-semibold tabular-nums">
              {recorder.elapsedSeconds.toFixed(1)}s / {MAX_RECORDING_SECONDS}s
            </p>
          </div>
          <LevelBar level={recorder.level} />
          <button
            type="button"
            className={cn(primaryButton, 'self-start disabled:border-border disabled:bg-surface-hover')}
            disabled={!recorder.canStop}
            onClick={recorder.stop}
          >
            <Square className="size-4" aria-hidden="true" />
            {recorder.canStop ? 'Parar e usar' : 'Grave pelo menos 3s'}
          </button>
        </div>
      );
    case 'preview':
      return (
        <button
          type="button"
          className={cn(actionButton, 'border-border hover:bg-surface-hover')}
          onClick={recorder.start}
        >
          <RotateCcw className="size-4" aria-hidden="true" />
          Gravar novamente
        </button>
      );
    default:
      return (
        <button type="button" className={primaryButton} onClick={recorder.start}>
          <Mic className="size-4" aria-hidden="true" />
          Começar gravação
        </button>
      );
  }
}

export function VoiceRecorderTab({ recorder, error }: { recorder: VoiceRecorder; error: string | null }) {
  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm leading-relaxed">
        <span className="block text-xs font-semibold tracking-wide text-text-muted uppercase">Frase sugerida</span>
        <span className="font-serif text-base">“{SUGGESTED_SENTENCE}”</span>
      </p>
      <div className="flex min-h-24 flex-col items-center justify-center gap-3 rounded-xl border border-dashed border-border px-4 py-5">
        <div aria-live="polite" className="flex w-full items-center justify-center">
          <LiveArea recorder={recorder} />
        </div>
        {error ? (
          <p role="alert" className={cn('rounded-xl border px-4 py-3 text-center text-sm text-text', errorTone)}>
            {error}
          </p>
        ) : null}
      </div>
      <p className="text-xs text-text-muted">A gravação é processada localmente no seu computador.</p>
    </div>
  );
}
