// The reference recording with its tip, the controls that transcribe it
// through the local backend and its transcript; the clone tab and the
// clone-saving tab share it.

import { FileText, Info, LoaderCircle, Square, Download } from 'lucide-react';

import { cn } from '../../components/cn';
import { useLocalShell } from '../../models/localShell';
import type { TranscriptionPanel } from '../../models/useTranscriptionModel';
import { ReferenceAudioInput, type ReferenceAudioInputProps } from './ReferenceAudioInput';

// The reference's transcription, as the local modes hold it; the model's
// download and the notices are the local shell's.
export interface TranscriptionControls {
  isTranscribing: boolean;
  onTranscribe: () => void;
  onCancelTranscription: () => void;
}

export interface ReferenceAudioFieldProps extends ReferenceAudioInputProps, TranscriptionControls {
  // whose notices the field shows
  target: TranscriptionPanel;
  transcriptionHelp: string;
  tooltipText: string;
  transcript: string;
  onTranscriptChange: (text: string) => void;
}

const smallButton =
  'inline-flex items-center gap-2 rounded-full border border-border px-3 py-2 text-xs font-semibold text-text transition-colors hover:border-primary hover:bg-primary/10 disabled:cursor-not-allowed disabled:opacity-50 disabled:hover:border-border disabled:hover:bg-transparent';

function SampleTip({ id, text }: { id: string; text: string }) {
  const tipId = `${id}-tip`;
  return (
    <div className="group relative self-start">
      <button
        type="button"
        aria-describedby={tipId}
        className="inline-flex items-center gap-1.5 text-xs font-semibold text-text-muted transition-colors hover:text-primary focus-visible:text-primary"
      >
        <Info className="size-4" aria-hidden="true" />
        Dica da amostra de audio
      </button>
      <div
        id={tipId}
        role="tooltip"
        className="pointer-events-none invisible absolute top-full left-0 z-20 mt-2 w-72 rounded-xl border border-border bg-surface p-3 text-xs leading-relaxed text-text opacity-0 shadow-lg transition-opacity group-focus-within:visible group-focus-within:opacity-100 group-hover:visible group-hover:opacity-100"
      >
        {text}
      </div>
    </div>
  );
}

export function ReferenceAudioField(props: ReferenceAudioFieldProps) {
  const { backendOnline, transcription } = useLocalShell();
  const downloadBusy = transcription.isTranscriptionDownloadRunning || transcription.isStartingTranscriptionDownload;
  const { error, info } = transcription.transcriptionNotices[props.target];
  const notice = error ?? info;
  return (
    <div className="flex flex-col gap-3">
      <ReferenceAudioInput
        id={props.id}
        value={props.value}
        onChange={props.onChange}
        accent={props.accent}
        consentAccepted={props.consentAccepted}
        onAcceptConsent={props.onAcceptConsent}
      />
      <SampleTip id={props.id} text={props.tooltipText} />
      <div className="flex flex-wrap items-center gap-2">
        <button
          type="button"
          className={smallButton}
          disabled={!props.value || props.isTranscribing}
          onClick={props.onTranscribe}
        >
          {props.isTranscribing ? (
            <LoaderCircle className="size-4 animate-spin text-primary" aria-hidden="true" />
          ) : (
            <FileText className="size-4 text-primary" aria-hidden="true" />
          )}
          {props.isTranscribing ? 'Transcrevendo...' : 'Transcrever audio'}
        </button>
        {props.isTranscribing ? (
          <button type="button" className={smallButton} onClick={props.onCancelTranscription}>
            <Square className="size-4" aria-hidden="true" />
            Parar
          </button>
        ) : null}
        {transcription.transcriptionDownloadNeedsAction ? (
          <button
            type="button"
            className={smallButton}
            disabled={backendOnline === false || downloadBusy}
            onClick={() => void transcription.startTranscriptionDownload()}
          >
            {downloadBusy ? (
              <LoaderCircle className="size-4 animate-spin text-primary" aria-hidden="true" />
            ) : (
              <Download className="size-4 text-primary" aria-hidden="true" />
            )}
            {transcription.transcriptionDownloadButtonLabel}
          </button>
        ) : null}
        <span className="text-xs text-text-muted">{props.transcriptionHelp}</span>
      </div>
      {notice ? (
        <p role={error ? 'alert' : 'status'} className={cn('text-sm', error ? 'text-text' : 'text-text-muted')}>
          {notice}
        </p>
      ) : null}
      <textarea
        aria-label="Transcrição do áudio de referência"
        value={props.transcript}
        onChange={(event) => props.onTranscriptChange(event.target.value)}
        rows={3}
        placeholder="Transcricao do audio de referencia (opcional)"
        className="w-full resize-y rounded-xl border border-border bg-background px-4 py-3 text-sm leading-relaxed text-text placeholder:text-text-muted focus:border-primary focus:outline-none"
      />
    </div>
  );
}
