// The state and handlers of the local speech modes, handed to their panels.
// Until the modes are built, the panels get the shell's values where the
// shell has them and inert ones elsewhere.

import { useCallback, useMemo, useRef, useState } from 'react';

import type { LocalPreferences } from '../lib/appPreferences';
import { getModelProfileLabel, MODEL_PROFILES } from '../lib/modelProfiles';
import type { ClonePanelProps } from './ClonePanel';
import type { GenerationPanelProps } from './GenerationPanel';
import type { SaveClonePanelProps } from './SaveClonePanel';
import type { ScriptImportPanelProps } from './ScriptImportPanel';
import type { SettingsLevel } from './settingsLevel';
import type { SynthesisSettingsPanelProps } from './SynthesisSettingsPanel';
import type { TextToSpeechPanelProps } from './TextToSpeechPanel';
import type { VoiceDesignPanelProps } from './VoiceDesignPanel';

export interface LocalModesShell {
  backendOnline: boolean | null;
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
}

const ignore = () => {};

export function useLocalModes({
  backendOnline,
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
    const transcription = {
      isTranscribing: false,
      transcriptionError: null,
      transcriptionInfo: null,
      transcriptionDownloadNeedsAction: false,
      backendOnline,
      isTranscriptionDownloadRunning: false,
      isStartingTranscriptionDownload: false,
      transcriptionDownloadButtonLabel: '',
      onTranscribe: ignore,
      onCancelTranscription: ignore,
      onDownloadTranscriptionModel: ignore,
    };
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
        ...transcription,
        refAudioFile: null,
        refAudioText: '',
        voiceUseConsent: false,
        transcriptionHelpText: referenceAudioHint,
        onRefAudioChange: ignore,
        onAcceptConsent: ignore,
        onRefAudioTextChange: ignore,
      },
      saveClone: {
        ...transcription,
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
        selectedProfileIsActive: false,
        activeBackendModelLabel: '',
        currentModelLabel: getModelProfileLabel(preferences.modelProfile),
        isSwitchingModel: false,
        modelLoading: false,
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
        onModelProfileChange: (modelProfile) => updatePreferences({ modelProfile }),
        onCreate: ignore,
        onCancel: ignore,
        onSave: ignore,
        onReopenPreset: ignore,
      },
      synthesisSettings: {
        settingsLevel,
        activePreset: '',
        modelProfile: preferences.modelProfile,
        modelStatus: null,
        visibleModelProfiles: MODEL_PROFILES,
        isModelSwitching: false,
        isModelLoading: false,
        isGenerationBusy: false,
        showTechnicalDetails: false,
        profileSelectionMismatch: false,
        activeBackendModelLabel: '',
        shouldShowPhysicalGpuSelector: false,
        ggmlBackend: '',
        gpuCandidates: [],
        selectedGpuIndex: null,
        selectedGpu: null,
        language: preferences.synthesisLang,
        languages: [],
        speed: preferences.speed,
        numStep: preferences.numStep,
        guidanceScale: preferences.guidanceScale,
        pitchShift: preferences.pitchShift,
        getModelProfileLabel,
        onSettingsLevelChange: setSettingsLevel,
        onPresetChange: ignore,
        onModelProfileChange: (modelProfile) => updatePreferences({ modelProfile }),
        onToggleTechnicalDetails: ignore,
        onGpuChange: ignore,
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
        isModelSwitching: false,
        isModelLoading: false,
        backendOnline,
        selectedModelMissing: false,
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
    };
  }, [backendOnline, preferences, updatePreferences, settingsLevel, setSettingsLevel, referenceAudioHint, expressionPickerOpen, setText, toggleExpressionPicker, closeExpressionPicker]);
}
