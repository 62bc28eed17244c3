import { Mic } from 'lucide-react';
import type { RefObject } from 'react';

import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import { ReferenceAudioField } from './ReferenceAudioField';
import { TextEditor } from './TextToSpeechPanel';

export const CLONE_TRANSCRIPTION_HELP = 'Opcional: preenche automaticamente a transcricao do audio de referencia.';

export interface ClonePanelProps {
  refAudioFile: File | null;
  refAudioText: string;
  textInput: string;
  textInputRef: RefObject<HTMLTextAreaElement | null>;
  voiceUseConsent: boolean;
  // the tip about the reference's length
  transcriptionHelpText: string;
  isTranscribing: boolean;
  transcriptionError: string | null;
  transcriptionInfo: string | null;
  transcriptionDownloadNeedsAction: boolean;
  backendOnline: boolean | null;
  isTranscriptionDownloadRunning: boolean;
  isStartingTranscriptionDownload: boolean;
  transcriptionDownloadButtonLabel: string;
  expressionPickerOpen: boolean;
  onRefAudioChange: (file: File | null) => void;
  onAcceptConsent: () => void;
  onTranscribe: () => void;
  onCancelTranscription: () => void;
  onDownloadTranscriptionModel: () => void;
  onRefAudioTextChange: (text: string) => void;
  onTextInputChange: (text: string) => void;
  onToggleExpressionPicker: () => void;
  onCloseExpressionPicker: () => void;
  onInsertExpressionTag: (tag: string) => void;
  onPasteText: () => void;
}

export function ClonePanel(props: ClonePanelProps) {
  return (
    <LiquidMetalFrame borderWidth={2} contentClassName="p-5">
      <section aria-label="Clonagem de Voz" className="flex flex-col gap-5">
        <header className="flex flex-col gap-1.5">
          <h2 className="flex items-center gap-2 text-lg font-bold">
            <Mic className="size-5 text-primary" aria-hidden="true" />
            Clonagem de Voz
          </h2>
          <p className="text-sm leading-relaxed text-text-muted">
            Envie um audio de referencia de <strong className="font-semibold text-text">3 a 10 segundos</strong> e, se possivel, no mesmo idioma
            do texto final.
          </p>
        </header>
        <ReferenceAudioField
          id="clone-reference-audio"
          value={props.refAudioFile}
          onChange={props.onRefAudioChange}
          accent="primary"
          consentAccepted={props.voiceUseConsent}
          onAcceptConsent={props.onAcceptConsent}
          transcriptionHelp={CLONE_TRANSCRIPTION_HELP}
          tooltipText={props.transcriptionHelpText}
          isTranscribing={props.isTranscribing}
          transcriptionError={props.transcriptionError}
          transcriptionInfo={props.transcriptionInfo}
          transcriptionDownloadNeedsAction={props.transcriptionDownloadNeedsAction}
          backendOnline={props.backendOnline}
          isTranscriptionDownloadRunning={props.isTranscriptionDownloadRunning}
          isStartingTranscriptionDownload={props.isStartingTranscriptionDownload}
          transcriptionDownloadButtonLabel={props.transcriptionDownloadButtonLabel}
          onTranscribe={props.onTranscribe}
          onCancel={props.onCancelTranscription}
          onDownloadModel={props.onDownloadTranscriptionModel}
        />
        <textarea
          aria-label="Transcrição do áudio de referência"
          value={props.refAudioText}
          onChange={(event) => props.onRefAudioTextChange(event.target.value)}
          rows={3}
          placeholder="Transcricao do audio de referencia (opcional)"
          className="w-full resize-y rounded-xl border border-border bg-background px-4 py-3 text-sm leading-relaxed text-text placeholder:text-text-muted focus:border-primary focus:outline-none"
        />
        <TextEditor {...props} placeholder="Texto que será sintetizado com a voz clonada…" />
      </section>
    </LiquidMetalFrame>
  );
}
