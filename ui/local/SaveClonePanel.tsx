import { PendingFeature } from '../components/PendingFeature';

import type { AudioFormat } from './audioDownload';

export interface SaveClonePanelProps {
  referenceAudio: File | null;
  referenceText: string;
  name: string;
  description: string;
  testText: string;
  isTranscribing: boolean;
  transcriptionError: string | null;
  transcriptionInfo: string | null;
  transcriptionDownloadNeedsAction: boolean;
  backendOnline: boolean | null;
  isTranscriptionDownloadRunning: boolean;
  isStartingTranscriptionDownload: boolean;
  transcriptionDownloadButtonLabel: string;
  saveMessage: string | null;
  testError: string | null;
  testAudioUrl: string | null;
  isPreparingTest: boolean;
  isTesting: boolean;
  isSaving: boolean;
  tooltipText: string;
  generationLabel: string;
  onReferenceAudioChange: (file: File | null) => void;
  onReferenceTextChange: (text: string) => void;
  onNameChange: (name: string) => void;
  onDescriptionChange: (description: string) => void;
  onTestTextChange: (text: string) => void;
  onTranscribe: () => void;
  onCancelTranscription: () => void;
  onDownloadTranscriptionModel: () => void;
  onTest: () => void;
  onCancelTest: () => void;
  onDownloadAudio: (format: AudioFormat) => void;
  onSave: () => void;
}

// Stands in for the saving of a cloned voice.
export function SaveClonePanel({ tooltipText }: SaveClonePanelProps) {
  return (
    <PendingFeature title="Salvar voz clonada">
      <p className="text-sm leading-relaxed text-text-muted">{tooltipText}</p>
    </PendingFeature>
  );
}
