// The reference recording of a cloned voice: a file picked or dropped, or a
// recording made here; either is checked and converted before it is handed
// on, then offered for listening with what the analysis found.

import { AlertTriangle, CheckCircle2, LoaderCircle, Mic, Trash2, Upload } from 'lucide-react';
import { useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';

import { cn } from '../../components/cn';
import { errorTone } from '../../components/errorTone';
import { errorText } from '../../lib/errorText';
import { prepareReferenceAudio } from './prepareReferenceAudio';
import type { ReferenceAudioAnalysis } from './referenceAudioChecks';
import { useVoiceRecorder } from './useVoiceRecorder';
import { VoiceRecorderTab } from './VoiceRecorderTab';

export const PREPARATION_FAILED_MESSAGE = 'Não foi possível preparar este áudio.';
export const CONSENT_TEXT =
  'Confirmo que esta voz é minha ou que tenho autorização da pessoa para usá-la nesta clonagem.';
const ACCEPTED_FILES = 'audio/*,.wav,.mp3,.ogg,.webm,.m4a,.aac,.flac';

export interface ReferenceAudioInputProps {
  id: string;
  value: File | null;
  onChange: (file: File | null) => void;
  accent?: 'primary';
  consentAccepted?: boolean;
  onAcceptConsent?: () => void;
}

type SourceTab = 'upload' | 'record';
const TABS: { tab: SourceTab; label: string }[] = [
  { tab: 'upload', label: 'Enviar arquivo' },
  { tab: 'record', label: 'Gravar agora' },
];

// The analysis of each prepared file, so that a field shown again (after a
// change of tab of the page) still tells what its reference is like.
const analyses = new WeakMap<File, ReferenceAudioAnalysis>();

function usePlaybackUrl(file: File | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!file) {
      setUrl(null);
      return;
    }
    const made = URL.createObjectURL(file);
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [file]);
  return url;
}

function AnalysisLine({ analysis }: { analysis: ReferenceAudioAnalysis }) {
  const warned = analysis.warnings.length > 0;
  const Icon = warned ? AlertTriangle : CheckCircle2;
  return (
    <p className="flex items-start gap-2 text-sm text-text-muted">
      <Icon className={cn('mt-0.5 size-4 shrink-0', warned ? 'text-primary' : 'text-success')} aria-hidden="true" />
      <span>
        {analysis.durationSeconds.toFixed(1)}s · {warned ? analysis.warnings.join(' · ') : 'Amostra pronta para uso'}
      </span>
    </p>
  );
}

export function ReferenceAudioInput({
  id,
  value,
  onChange,
  consentAccepted = true,
  onAcceptConsent,
}: ReferenceAudioInputProps) {
  const [tab, setTab] = useState<SourceTab>('upload');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const tabRefs = useRef<Record<SourceTab, HTMLButtonElement | null>>({ upload: null, record: null });
  // Only the latest preparation is handed on: a file picked while another
  // is being prepared replaces it.
  const latestRun = useRef(0);
  const playbackUrl = usePlaybackUrl(value);
  const analysis = value ? analyses.get(value) : undefined;

  async function prepare(file: File): Promise<void> {
    const run = ++latestRun.current;
    setBusy(true);
    setError(null);
    try {
      const prepared = await prepareReferenceAudio(file);
      if (run !== latestRun.current) return;
      analyses.set(prepared.file, prepared.analysis);
      onChange(prepared.file);
    } catch (failure) {
      if (run !== latestRun.current) return;
      onChange(null);
      setError(errorText(failure, PREPARATION_FAILED_MESSAGE));
      throw failure;
    } finally {
      if (run === latestRun.current) setBusy(false);
    }
  }

  // A refused recording is the recorder's own failure too.
  const recorder = useVoiceRecorder(prepare);
  const prepareUpload = (file: File | undefined) => {
    if (file) prepare(file).catch(() => {});
  };

  function chooseTab(next: SourceTab) {
    if (next === 'upload') recorder.reset();
    setError(null);
    setTab(next);
  }

  function onTabKey(event: KeyboardEvent<HTMLButtonElement>) {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const other: SourceTab = tab === 'upload' ? 'record' : 'upload';
    chooseTab(other);
    tabRefs.current[other]?.focus();
  }

  function onDrop(event: DragEvent<HTMLDivElement>) {
    event.preventDefault();
    prepareUpload(event.dataTransfer.files[0]);
  }

  function remove() {
    latestRun.current += 1;
    setBusy(false);
    recorder.reset();
    setError(null);
    onChange(null);
    if (inputRef.current) inputRef.current.value = '';
  }

  const shownError = error ?? recorder.error;
  const panelId = `${id}-panel`;

  return (
    <div className="flex flex-col gap-4">
      <div
        role="tablist"
        aria-label="Origem do áudio de referência"
        className="inline-flex self-start rounded-xl border border-border bg-background p-1"
      >
        {TABS.map(({ tab: shown, label }) => {
          const selected = shown === tab;
          const Icon = shown === 'upload' ? Upload : Mic;
          return (
            <button
              key={shown}
              ref={(element) => {
                tabRefs.current[shown] = element;
              }}
              type="button"
              role="tab"
              id={`${id}-tab-${shown}`}
              aria-selected={selected}
              aria-controls={panelId}
              tabIndex={selected ? 0 : -1}
              onClick={() => chooseTab(shown)}
              onKeyDown={onTabKey}
              className={cn(
                'inline-flex items-center gap-2 rounded-lg px-3 py-1.5 text-sm font-semibold transition-colors',
                selected ? 'bg-primary text-on-primary' : 'text-text hover:bg-surface-hover/40',
              )}
            >
              <Icon className="size-4" aria-hidden="true" />
              {label}
            </button>
          );
        })}
      </div>

      <div role="tabpanel" id={panelId} aria-labelledby={`${id}-tab-${tab}`}>
        {tab === 'upload' ? (
          // The area takes clicks and drops; its button, named by what it
          // shows, is what the keyboard reaches.
          <div
            role="group"
            aria-label="Selecionar áudio de referência"
            aria-busy={busy}
            onClick={() => inputRef.current?.click()}
            onDragOver={(event) => event.preventDefault()}
            onDrop={onDrop}
            className="flex cursor-pointer flex-col items-center gap-2 rounded-xl border border-dashed border-border px-4 py-6 text-center transition-colors hover:border-primary hover:bg-primary/5"
          >
            <button
              type="button"
              aria-describedby={`${id}-hint`}
              className="flex items-center gap-2 rounded-md text-sm font-semibold break-all"
            >
              {busy ? (
                <>
                  <LoaderCircle className="size-4 animate-spin text-primary" aria-hidden="true" />
                  Analisando e preparando áudio...
                </>
              ) : (
                <>
                  <Upload className="size-4 shrink-0 text-primary" aria-hidden="true" />
                  {value ? value.name : 'Arraste ou clique para selecionar'}
                </>
              )}
            </button>
            <span id={`${id}-hint`} className="text-xs text-text-muted">
              WAV, MP3, OGG, WebM, M4A, AAC ou FLAC · 3 a 10 segundos · até 20 MB
            </span>
          </div>
        ) : (
          <VoiceRecorderTab recorder={recorder} error={shownError} />
        )}
        <input
          ref={inputRef}
          id={id}
          type="file"
          accept={ACCEPTED_FILES}
          hidden
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            prepareUpload(file);
          }}
        />
      </div>

      {value && playbackUrl ? (
        <div className="flex items-center gap-3">
          <audio controls src={playbackUrl} aria-label="Áudio de referência" className="h-10 min-w-0 flex-1" />
          <button
            type="button"
            onClick={remove}
            aria-label="Remover áudio de referência"
            title="Remover áudio de referência"
            className="shrink-0 rounded-full border border-border p-2 text-text transition-colors hover:border-primary hover:bg-primary/10"
          >
            <Trash2 className="size-4" aria-hidden="true" />
          </button>
        </div>
      ) : null}
      {value && analysis ? <AnalysisLine analysis={analysis} /> : null}

      {tab === 'upload' && shownError ? (
        <p role="alert" className={cn('rounded-xl border px-4 py-3 text-sm text-text', errorTone)}>
          {shownError}
        </p>
      ) : null}

      {!consentAccepted && onAcceptConsent ? (
        <label className="flex items-start gap-3 text-sm leading-relaxed">
          <input
            type="checkbox"
            checked={false}
            onChange={(event) => {
              if (event.target.checked) onAcceptConsent();
            }}
            className="mt-1 size-4 shrink-0 accent-primary"
          />
          <span>{CONSENT_TEXT}</span>
        </label>
      ) : null}
    </div>
  );
}
