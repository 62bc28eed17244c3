import type { RefObject } from 'react';

import { PendingFeature } from '../components/PendingFeature';

export interface ClonePanelProps {
  refAudioFile: File | null;
  refAudioText: string;
  textInput: string;
  textInputRef: RefObject<HTMLTextAreaElement | null>;
  voiceUseConsent: boolean;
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

// Stands in for the reference audio and text box of the cloning mode.
export function ClonePanel({ transcriptionHelpText }: ClonePanelProps) {
  return (
    <PendingFeature title="Voz de referência">
      <p className="text-sm leading-relaxed text-text-muted">{transcriptionHelpText}</p>
    </PendingFeature>
  );
}
