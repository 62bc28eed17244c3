import type { RefObject } from 'react';

import { PendingFeature } from '../components/PendingFeature';
import type { VoiceFilter } from '../lib/appPreferences';
import type { UserPreset } from '../lib/backendRecords';

export type VoiceSource = 'packaged' | 'user';

export interface TextToSpeechPanelProps {
  filter: VoiceFilter;
  userPresets: UserPreset[];
  voices: string[];
  selectedVoice: string;
  selectedVoiceSource: VoiceSource;
  previewingId: string | null;
  textInput: string;
  textInputRef: RefObject<HTMLTextAreaElement | null>;
  expressionPickerOpen: boolean;
  onFilterChange: (filter: VoiceFilter) => void;
  onSelectVoice: (name: string, source: VoiceSource) => void;
  onPreviewVoice: (id: string) => void;
  onDeletePreset: (name: string) => void;
  onReopenVoiceDesign: (preset: UserPreset) => void;
  onTextInputChange: (text: string) => void;
  onToggleExpressionPicker: () => void;
  onCloseExpressionPicker: () => void;
  onInsertExpressionTag: (tag: string) => void;
  onPasteText: () => void;
}

// Stands in for the voice list and text box of the text-to-speech mode; the
// text box already edits the shared draft.
export function TextToSpeechPanel({ textInput, textInputRef, onTextInputChange }: TextToSpeechPanelProps) {
  return (
    <PendingFeature title="Vozes e texto">
      <textarea
        ref={textInputRef}
        aria-label="Texto para gerar"
        value={textInput}
        onChange={(event) => onTextInputChange(event.target.value)}
        rows={6}
        placeholder="Digite ou cole o texto que será narrado."
        className="w-full resize-y rounded-xl border border-border bg-background px-4 py-3 text-sm leading-relaxed text-text placeholder:text-text-muted"
      />
    </PendingFeature>
  );
}
