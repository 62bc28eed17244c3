import { Mic } from 'lucide-react';

import { LiquidMetalFrame } from '../../components/LiquidMetalFrame';
import { ReferenceAudioField, type TranscriptionControls } from './ReferenceAudioField';
import { TextEditor, type TextEditorProps } from '../TextToSpeechPanel';

export const CLONE_TRANSCRIPTION_HELP = 'Opcional: preenche automaticamente a transcricao do audio de referencia.';

export interface ClonePanelProps extends TranscriptionControls, TextEditorProps {
  refAudioFile: File | null;
  refAudioText: string;
  voiceUseConsent: boolean;
  // the tip about the reference's length
  transcriptionHelpText: string;
  onRefAudioChange: (file: File | null) => void;
  onAcceptConsent: () => void;
  onRefAudioTextChange: (text: string) => void;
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
            Envie um audio de referencia de <strong className="font-semibold text-text">3 a 10 segundos</strong> e, se
            possivel, no mesmo idioma do texto final.
          </p>
        </header>
        <ReferenceAudioField
          {...props}
          id="clone-reference-audio"
          target="clone"
          value={props.refAudioFile}
          onChange={props.onRefAudioChange}
          accent="primary"
          consentAccepted={props.voiceUseConsent}
          transcriptionHelp={CLONE_TRANSCRIPTION_HELP}
          tooltipText={props.transcriptionHelpText}
          transcript={props.refAudioText}
          onTranscriptChange={props.onRefAudioTextChange}
        />
        <TextEditor {...props} placeholder="Texto que será sintetizado com a voz clonada…" />
      </section>
    </LiquidMetalFrame>
  );
}
