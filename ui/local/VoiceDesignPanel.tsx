import { PendingFeature } from '../components/PendingFeature';
import type { UserPreset } from '../lib/backendRecords';
import type { LocalMode } from '../lib/appModes';
import type { ModelProfile, ModelProfileId } from '../lib/modelProfiles';
import type { LanguageOption } from './languages';

export interface VoiceDesignPanelProps {
  name: string;
  language: string;
  languageSearch: string;
  attributes: Record<string, string>;
  visibleLanguageMatches: readonly LanguageOption[];
  languageOptions: readonly LanguageOption[];
  languageOption: LanguageOption | null;
  phrasePreview: string;
  phraseSource: string;
  modelProfile: ModelProfileId;
  visibleModelProfiles: readonly ModelProfile[];
  selectedProfileIsActive: boolean;
  activeBackendModelLabel: string;
  currentModelLabel: string;
  isSwitchingModel: boolean;
  modelLoading: boolean;
  isPreparing: boolean;
  isGenerating: boolean;
  error: string | null;
  saveMessage: string | null;
  audioUrl: string | null;
  isSaving: boolean;
  presets: UserPreset[];
  getModelProfileLabel: (id: string) => string;
  getGenerationLabel: (mode: LocalMode) => string;
  onNameChange: (name: string) => void;
  onLanguageSearchChange: (search: string) => void;
  onLanguageChange: (language: string) => void;
  onAttributeChange: (attribute: string, value: string) => void;
  onModelProfileChange: (id: ModelProfileId) => void;
  onCreate: () => void;
  onCancel: () => void;
  onSave: () => void;
  onReopenPreset: (preset: UserPreset) => void;
}

// Stands in for the voice-design mode.
export function VoiceDesignPanel(_: VoiceDesignPanelProps) {
  return <PendingFeature title="Criar voz por descrição" />;
}
