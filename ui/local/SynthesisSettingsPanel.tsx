import { PendingFeature } from '../components/PendingFeature';
import { ModelQualityChoice } from './ModelQualityChoice';
import type { BackendLanguage, GpuInfo, ModelProfileStatus } from '../lib/backendRecords';
import type { ModelProfile, ModelProfileId } from '../lib/modelProfiles';
import type { SettingsLevel } from './settingsLevel';

export interface SynthesisSettingsPanelProps {
  settingsLevel: SettingsLevel;
  activePreset: string;
  modelProfile: ModelProfileId;
  modelStatus: ModelProfileStatus | null;
  visibleModelProfiles: readonly ModelProfile[];
  isModelSwitching: boolean;
  isModelLoading: boolean;
  isGenerationBusy: boolean;
  showTechnicalDetails: boolean;
  profileSelectionMismatch: boolean;
  activeBackendModelLabel: string;
  shouldShowPhysicalGpuSelector: boolean;
  ggmlBackend: string;
  gpuCandidates: GpuInfo[];
  selectedGpuIndex: number | null;
  selectedGpu: GpuInfo | null;
  language: string;
  languages: BackendLanguage[];
  speed: number;
  numStep: number;
  guidanceScale: number;
  pitchShift: number;
  getModelProfileLabel: (id: string) => string;
  onSettingsLevelChange: (level: SettingsLevel) => void;
  onPresetChange: (preset: string) => void;
  onModelProfileChange: (id: ModelProfileId) => void;
  onToggleTechnicalDetails: () => void;
  onGpuChange: (cudaIndex: number) => void;
  onLanguageChange: (language: string) => void;
  onSpeedChange: (speed: number) => void;
  onNumStepChange: (numStep: number) => void;
  onGuidanceScaleChange: (guidanceScale: number) => void;
  onPitchShiftChange: (pitchShift: number) => void;
}

// Stands in for the synthesis settings of the modes tts, clone and design;
// of them it has the profile and GPU choices.
export function SynthesisSettingsPanel(props: SynthesisSettingsPanelProps) {
  return (
    <PendingFeature title="Ajustes de síntese">
      <ModelQualityChoice {...props} busy={props.isModelSwitching || props.isModelLoading || props.isGenerationBusy} />
    </PendingFeature>
  );
}
