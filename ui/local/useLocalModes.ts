// The state and handlers of the local speech modes, handed to their panels.
// Until the modes are built, the panels get the shell's values where the
// shell has them and inert ones elsewhere.

import { useCallback, useMemo, useRef, useState } from 'react';

import type { LocalPreferences } from '../lib/appPreferences';
import type { GpuInfo, ModelProfileStatus } from '../lib/backendRecords';
import { getModelProfileLabel, MODEL_PROFILES, type ModelProfileId } from '../lib/modelProfiles';
import type { ClonePanelProps } from './ClonePanel';
import type { HeldBackendFiles } from './generationOutputs';
import type { GenerationPanelProps } from './GenerationPanel';
import type { SaveClonePanelProps } from './SaveClonePanel';
import type { ScriptImportPanelProps } from './ScriptImportPanel';
import type { SettingsLevel } from './settingsLevel';
import type { SynthesisSettingsPanelProps } from './SynthesisSettingsPanel';
import type { TextToSpeechPanelProps } from './TextToSpeechPanel';
import type { VoiceDesignPanelProps } from './VoiceDesignPanel';

export interface TranscriptionNotice {
  info: string | null;
  error: string | null;
}

// What the local modes read of the shell's model side, and its actions.
export interface LocalModelShell {
  modelStatus: ModelProfileStatus | null;
  isModelSwitching: boolean;
  isModelLoading: boolean;
  selectedModelMissing: boolean;
  showTechnicalDetails: boolean;
  profileSelectionMismatch: boolean;
  selectedProfileIsActive: boolean;
  activeBackendModelLabel: string;
  currentModelLabel: string;
  ggmlBackend: string;
  gpuCandidates: GpuInfo[];
  selectedGpuIndex: number | null;
  selectedGpu: GpuInfo | null;
  shouldShowPhysicalGpuSelector: boolean;
  isTranscriptionDownloadRunning: boolean;
  isStartingTranscriptionDownload: boolean;
  transcriptionDownloadNeedsAction: boolean;
  transcriptionDownloadButtonLabel: string;
  transcriptionNotices: Record<'clone' | 'design', TranscriptionNotice>;
  // the user picked a profile: marks it chosen by hand and switches to it
  onModelProfileChange: (id: ModelProfileId) => void;
  onToggleTechnicalDetails: () => void;
  onGpuChange: (cudaIndex: number) => void;
  onDownloadTranscriptionModel: () => void;
}

export interface LocalModesShell {
  backendOnline: boolean | null;
  models: LocalModelShell;
  preferences: LocalPreferences;
  updatePreferences: (change: Partial<LocalPreferences>) => void;
  settingsLevel: SettingsLevel;
  setSettingsLevel: (level: SettingsLevel) => void;
  referenceAudioHint: string;
}

export interface LocalModes {
  textToSpeech: TextToSpeechPanelProps;
  clone: ClonePanelProps;
  saveClone: SaveClonePanelProps;
  voiceDesign: VoiceDesignPanelProps;
  synthesisSettings: SynthesisSettingsPanelProps;
  scriptImport: ScriptImportPanelProps;
  generation: GenerationPanelProps;
  // the packaged voices from the backend (the header's status chip reads them)
  packagedVoices: string[];
  // a mode change closes the expression-tag picker
  closeExpressionPicker: () => void;
  // clearing the local data: empties the modes' reference audio and texts,
  // messages, narration and outputs, and gives what they held of the backend
  releaseLocalData: () => HeldBackendFiles;
}

const ignore = () => {};
// The modes of this build hold no reference audio, narration or output yet.
const NOTHING_HELD: HeldBackendFiles = { narrationSessionId: null, outputs: [] };

export function useLocalModes({
  backendOnline,
  models,
  preferences,
  updatePreferences,
  settingsLevel,
  setSettingsLevel,
  referenceAudioHint,
}: LocalModesShell): LocalModes {
  const textInputRef = useRef<HTMLTextAreaElement | null>(null);
  const [expressionPickerOpen, setExpressionPickerOpen] = useState(false);
  const closeExpressionPicker = useCallback(() => setExpressionPickerOpen(false), []);
  const toggleExpressionPicker = useCallback(() => setExpressionPickerOpen((open) => !open), []);
  const setText = useCallback((textDraft: string) => updatePreferences({ textDraft }), [updatePreferences]);

  return useMemo(() => {
    const transcription = (panel: 'clone' | 'design') => ({
      isTranscribing: false,
      transcriptionError: models.transcriptionNotices[panel].error,
      transcriptionInfo: models.transcriptionNotices[panel].info,
      transcriptionDownloadNeedsAction: models.transcriptionDownloadNeedsAction,
      backendOnline,
      isTranscriptionDownloadRunning: models.isTranscriptionDownloadRunning,
      isStartingTranscriptionDownload: models.isStartingTranscriptionDownload,
      transcriptionDownloadButtonLabel: models.transcriptionDownloadButtonLabel,
      onTranscribe: ignore,
      onCancelTranscription: ignore,
      onDownloadTranscriptionModel: models.onDownloadTranscriptionModel,
    });
    const textBox = {
      textInput: preferences.textDraft,
      textInputRef,
      expressionPickerOpen,
      onTextInputChange: setText,
      onToggleExpressionPicker: toggleExpressionPicker,
      onCloseExpressionPicker: closeExpressionPicker,
      onInsertExpressionTag: ignore,
      onPasteText: ignore,
    };
    return {
      textToSpeech: {
        ...textBox,
        filter: preferences.voiceFilter,
        userPresets: [],
        voices: [],
        selectedVoice: '',
        selectedVoiceSource: 'packaged',
        previewingId: null,
        onFilterChange: (voiceFilter) => updatePreferences({ voiceFilter }),
        onSelectVoice: ignore,
        onPreviewVoice: ignore,
        onDeletePreset: ignore,
        onReopenVoiceDesign: ignore,
      },
      clone: {
        ...textBox,
        ...transcription('clone'),
        refAudioFile: null,
        refAudioText: '',
        voiceUseConsent: false,
        transcriptionHelpText: referenceAudioHint,
        onRefAudioChange: ignore,
        onAcceptConsent: ignore,
        onRefAudioTextChange: ignore,
      },
      saveClone: {
        ...transcription('design'),
        referenceAudio: null,
        referenceText: '',
        name: '',
        description: '',
        testText: '',
        saveMessage: null,
        testError: null,
        testAudioUrl: null,
        isPreparingTest: false,
        isTesting: false,
        isSaving: false,
        tooltipText: referenceAudioHint,
        generationLabel: '',
        onReferenceAudioChange: ignore,
        onReferenceTextChange: ignore,
        onNameChange: ignore,
        onDescriptionChange: ignore,
        onTestTextChange: ignore,
        onTest: ignore,
        onCancelTest: ignore,
        onDownloadAudio: ignore,
        onSave: ignore,
      },
      voiceDesign: {
        name: '',
        language: '',
        languageSearch: '',
        attributes: {},
        visibleLanguageMatches: [],
        languageOptions: [],
        languageOption: null,
        phrasePreview: '',
        phraseSource: '',
        modelProfile: preferences.modelProfile,
        visibleModelProfiles: MODEL_PROFILES,
        selectedProfileIsActive: models.selectedProfileIsActive,
        activeBackendModelLabel: models.activeBackendModelLabel,
        currentModelLabel: models.currentModelLabel,
        isSwitchingModel: models.isModelSwitching,
        modelLoading: models.isModelLoading,
        isPreparing: false,
        isGenerating: false,
        error: null,
        saveMessage: null,
        audioUrl: null,
        isSaving: false,
        presets: [],
        getModelProfileLabel,
        getGenerationLabel: () => '',
        onNameChange: ignore,
        onLanguageSearchChange: ignore,
        onLanguageChange: ignore,
        onAttributeChange: ignore,
        onModelProfileChange: models.onModelProfileChange,
        onCreate: ignore,
        onCancel: ignore,
        onSave: ignore,
        onReopenPreset: ignore,
      },
      synthesisSettings: {
        settingsLevel,
        activePreset: '',
        modelProfile: preferences.modelProfile,
        modelStatus: models.modelStatus,
        visibleModelProfiles: MODEL_PROFILES,
        isModelSwitching: models.isModelSwitching,
        isModelLoading: models.isModelLoading,
        isGenerationBusy: false,
        showTechnicalDetails: models.showTechnicalDetails,
        profileSelectionMismatch: models.profileSelectionMismatch,
        activeBackendModelLabel: models.activeBackendModelLabel,
        shouldShowPhysicalGpuSelector: models.shouldShowPhysicalGpuSelector,
        ggmlBackend: models.ggmlBackend,
        gpuCandidates: models.gpuCandidates,
        selectedGpuIndex: models.selectedGpuIndex,
        selectedGpu: models.selectedGpu,
        language: preferences.synthesisLang,
        languages: [],
        speed: preferences.speed,
        numStep: preferences.numStep,
        guidanceScale: preferences.guidanceScale,
        pitchShift: preferences.pitchShift,
        getModelProfileLabel,
        onSettingsLevelChange: setSettingsLevel,
        onPresetChange: ignore,
        onModelProfileChange: models.onModelProfileChange,
        onToggleTechnicalDetails: models.onToggleTechnicalDetails,
        onGpuChange: models.onGpuChange,
        onLanguageChange: (synthesisLang) => updatePreferences({ synthesisLang }),
        onSpeedChange: (speed) => updatePreferences({ speed }),
        onNumStepChange: (numStep) => updatePreferences({ numStep }),
        onGuidanceScaleChange: (guidanceScale) => updatePreferences({ guidanceScale }),
        onPitchShiftChange: (pitchShift) => updatePreferences({ pitchShift }),
      },
      scriptImport: { onTextChange: setText },
      generation: {
        isCancelling: false,
        isPreparing: false,
        isGenerating: false,
        isModelSwitching: models.isModelSwitching,
        isModelLoading: models.isModelLoading,
        backendOnline,
        selectedModelMissing: models.selectedModelMissing,
        generationLabel: '',
        audioUrl: null,
        narrationSession: null,
        regeneratingSegmentIndex: null,
        narrationMessage: null,
        onGenerate: ignore,
        onCancel: ignore,
        onRecreateSegment: ignore,
        onDownload: ignore,
      },
      packagedVoices: [],
      closeExpressionPicker,
      releaseLocalData: () => NOTHING_HELD,
    };
  }, [backendOnline, models, preferences, updatePreferences, settingsLevel, setSettingsLevel, referenceAudioHint, expressionPickerOpen, setText, toggleExpressionPicker, closeExpressionPicker]);
}
