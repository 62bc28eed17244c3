// The state and handlers of the local speech modes, handed to their panels.
// Each concern is a hook of its own (languages, voices, the text box, the
// generation); the modes not built yet get the shell's values where it has
// them and inert ones elsewhere.

import { useCallback, useEffect, useEffectEvent, useMemo } from 'react';

import type { AppMode, LocalMode } from '../../lib/appModes';
import type { LocalPreferences } from '../../lib/appPreferences';
import { useBackendFileUrl } from '../../lib/backendAddress';
import type { BackendClient } from '../../lib/backendClient';
import type { GpuInfo, ModelProfileStatus, TranscriptionModelStatus } from '../../lib/backendRecords';
import type { GenerationController } from '../../lib/generationController';
import type { GenerationSettings } from '../generationSettings';
import type { ModelReadiness } from '../../models/modelReadiness';
import { getModelProfileLabel, MODEL_PROFILES, type ModelProfileId } from '../../lib/modelProfiles';
import type { ClonePanelProps } from '../cloning/ClonePanel';
import type { HeldBackendFiles } from '../generationOutputs';
import type { GenerationInputs } from '../localGeneration';
import { drawnNarration } from '../narrationSession';
import type { GenerationPanelProps } from '../GenerationPanel';
import { buildGenerationSettings, matchGenerationPreset, presetValues } from '../generationPresets';
import type { GenerationSettingsPanelProps } from '../GenerationSettingsPanel';
import type { SaveClonePanelProps } from '../cloning/SaveClonePanel';
import type { TranscriptionNotice, TranscriptionTarget } from '../cloning/referenceTranscription';
import type { ScriptImportPanelProps } from '../ScriptImportPanel';
import type { SettingsLevel } from '../../lib/settingsLevel';
import type { TextToSpeechPanelProps } from '../TextToSpeechPanel';
import { useCloneReference } from '../cloning/useCloneReference';
import { useLanguages } from '../useLanguages';
import { useLocalGeneration } from '../useLocalGeneration';
import { useReferenceTranscriptions } from '../cloning/useReferenceTranscriptions';
import { useKeptAudio } from '../useKeptAudio';
import { useTextBox } from '../useTextBox';
import { useCloneSaving } from '../cloning/useCloneSaving';
import { useVoiceDesign } from '../design/useVoiceDesign';
import { useVoices, type SelectedVoice } from '../useVoices';
import type { VoiceDesignPanelProps } from '../design/VoiceDesignPanel';

export type { TranscriptionNotice } from '../cloning/referenceTranscription';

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
  transcriptionNotices: Record<TranscriptionTarget, TranscriptionNotice>;
  setTranscriptionNotice: (target: TranscriptionTarget, notice: TranscriptionNotice) => void;
  // the shell's preparation of the transcription model, reporting each status
  prepareTranscriptionModel: (onStatus: (status: TranscriptionModelStatus) => void) => Promise<unknown>;
  // the user picked a profile: marks it chosen by hand and switches to it
  onModelProfileChange: (id: ModelProfileId) => void;
  onToggleTechnicalDetails: () => void;
  onGpuChange: (cudaIndex: number) => void;
  onDownloadTranscriptionModel: () => void;
}

export interface LocalModesShell {
  client: BackendClient;
  mode: AppMode;
  backendOnline: boolean | null;
  models: LocalModelShell;
  // the page's one single-flight controller of generations
  controller: GenerationController;
  checkModelReadiness: () => Promise<ModelReadiness>;
  openModelSetup: () => void;
  preferences: LocalPreferences;
  updatePreferences: (change: Partial<LocalPreferences>) => void;
  settingsLevel: SettingsLevel;
  setSettingsLevel: (level: SettingsLevel) => void;
  referenceAudioHint: string;
  // the page's error alert of the text-to-speech and clone tabs
  setPageMessage: (message: string | null) => void;
  // sets the mode directly, without the tab bar's side effects
  setMode: (mode: LocalMode) => void;
}

export interface LocalModes {
  textToSpeech: TextToSpeechPanelProps;
  clone: ClonePanelProps;
  saveClone: SaveClonePanelProps;
  voiceDesign: VoiceDesignPanelProps;
  generationSettings: GenerationSettingsPanelProps;
  scriptImport: ScriptImportPanelProps;
  generation: GenerationPanelProps;
  // the packaged voices from the backend (the header's status chip reads them)
  packagedVoices: string[];
  // what a generation sends and speaks with
  settings: GenerationSettings;
  selectedVoice: SelectedVoice;
  // a mode change closes the expression-tag picker
  closeExpressionPicker: () => void;
  // clearing the local data: empties the modes' reference audio and texts,
  // messages, narration and outputs, and gives what they held of the backend
  releaseLocalData: () => HeldBackendFiles;
}

export function useLocalModes({
  client,
  mode,
  backendOnline,
  models,
  preferences,
  updatePreferences,
  settingsLevel,
  setSettingsLevel,
  referenceAudioHint,
  setPageMessage,
  setMode,
  controller,
  checkModelReadiness,
  openModelSetup,
}: LocalModesShell): LocalModes {
  const setText = useCallback((textDraft: string) => updatePreferences({ textDraft }), [updatePreferences]);
  const text = useTextBox({ text: preferences.textDraft, setText, setPageMessage });
  const languages = useLanguages({ client, synthesisLang: preferences.synthesisLang, updatePreferences });
  const voices = useVoices({ client, pitchShift: preferences.pitchShift, updatePreferences });

  // The lists are asked for while the backend is online and until they
  // hold something; each of these changes is a new chance.
  const loadLists = useEffectEvent(() => {
    void voices.loadIfNeeded();
    void languages.loadIfNeeded();
  });
  useEffect(() => {
    if (backendOnline === true) loadLists();
  }, [backendOnline, voices.selected.name, voices.voices.length, languages.languages.length]);

  const { setTranscriptionNotice } = models;
  const clearCloneNotice = useCallback(
    () => setTranscriptionNotice('clone', { info: null, error: null }),
    [setTranscriptionNotice],
  );
  const clone = useCloneReference(clearCloneNotice);
  const transcriptions = useReferenceTranscriptions({
    client,
    prepareModel: models.prepareTranscriptionModel,
    setNotice: setTranscriptionNotice,
    // the clone-saving flow is made below; this runs only after a render
    transcripts: { clone: clone.setRefAudioText, design: (text) => saveClone.onReferenceTextChange(text) },
  });

  const settings = useMemo(
    () => buildGenerationSettings(preferences, models.ggmlBackend),
    [preferences, models.ggmlBackend],
  );
  const generation = useLocalGeneration({ client, controller, checkModelReadiness, openModelSetup, setPageMessage });
  const { flow, slot, timers } = generation;
  // Kept backend files play from wherever the backend listens now.
  const fileUrl = useBackendFileUrl();
  const drawn = (file: string | null) => (file === null ? null : fileUrl(file));
  const narrationSession = useMemo(
    () => slot.narrationSession && drawnNarration(slot.narrationSession, fileUrl),
    [slot.narrationSession, fileUrl],
  );
  const generationMode = mode === 'clone' ? 'clone' : 'tts';
  const generationInputs = (): GenerationInputs => ({
    mode: generationMode,
    text: preferences.textDraft,
    voice: voices.selected.name === '' ? null : voices.selected,
    referenceAudio: clone.refAudioFile,
    referenceText: clone.refAudioText,
    voiceUseConsent: clone.voiceUseConsent,
    settings,
  });

  const cloneSaving = useCloneSaving({
    client,
    timers,
    checkModelReadiness,
    openModelSetup,
    clearTranscriptionNotice: () => setTranscriptionNotice('design', { info: null, error: null }),
    reloadUserPresets: voices.reloadUserPresets,
    settings,
  });
  const { releaseLocalData: releaseCloneSaving, ...saveClone } = cloneSaving;

  const voiceDesign = useVoiceDesign({
    client,
    timers,
    checkModelReadiness,
    openModelSetup,
    language: languages.design.language,
    languageSearch: languages.design.search,
    languageOption: languages.design.option,
    languageOptions: languages.design.options,
    languageMatches: languages.design.matches,
    setLanguage: languages.design.setLanguage,
    setLanguageSearch: languages.design.setSearch,
    modelProfile: preferences.modelProfile,
    settings,
    userPresets: voices.userPresets,
    selectUserVoice: (name) => voices.selectVoice(name, 'user'),
    reloadUserPresets: voices.reloadUserPresets,
    showVoiceDesignMode: () => setMode('voiceDesign'),
    selectModelProfile: (modelProfile) => updatePreferences({ modelProfile }),
    selectedProfileIsActive: models.selectedProfileIsActive,
    activeBackendModelLabel: models.activeBackendModelLabel,
    currentModelLabel: models.currentModelLabel,
    isModelSwitching: models.isModelSwitching,
    isModelLoading: models.isModelLoading,
    onModelProfileChange: models.onModelProfileChange,
  });

  const keptAudio = useKeptAudio(
    client,
    slot.isGenerating ||
      slot.regeneratingSegmentIndex !== null ||
      saveClone.isTesting ||
      voiceDesign.props.isGenerating,
  );

  const transcription = (panel: TranscriptionTarget) => ({
    isTranscribing: transcriptions.transcribing[panel],
    transcriptionError: models.transcriptionNotices[panel].error,
    transcriptionInfo: models.transcriptionNotices[panel].info,
    transcriptionDownloadNeedsAction: models.transcriptionDownloadNeedsAction,
    backendOnline,
    isTranscriptionDownloadRunning: models.isTranscriptionDownloadRunning,
    isStartingTranscriptionDownload: models.isStartingTranscriptionDownload,
    transcriptionDownloadButtonLabel: models.transcriptionDownloadButtonLabel,
    onCancelTranscription: () => transcriptions.cancel(panel),
    onDownloadTranscriptionModel: models.onDownloadTranscriptionModel,
  });
  const textBox = {
    textInput: preferences.textDraft,
    textInputRef: text.textInputRef,
    expressionPickerOpen: text.expressionPickerOpen,
    onTextInputChange: setText,
    onToggleExpressionPicker: text.toggleExpressionPicker,
    onCloseExpressionPicker: text.closeExpressionPicker,
    onInsertExpressionTag: text.insertExpressionTag,
    onPasteText: () => void text.pasteText(),
  };
  return {
    textToSpeech: {
      ...textBox,
      filter: preferences.voiceFilter,
      userPresets: voices.userPresets,
      voices: voices.voices,
      selectedVoice: voices.selected.name,
      selectedVoiceSource: voices.selected.source,
      previewingId: voices.previewingId,
      onFilterChange: (voiceFilter) => updatePreferences({ voiceFilter }),
      onSelectVoice: voices.selectVoice,
      onPreviewVoice: voices.playVoicePreview,
      onDeletePreset: (name) => void voices.deletePreset(name),
      onReopenVoiceDesign: voiceDesign.reopen,
    },
    clone: {
      ...textBox,
      ...transcription('clone'),
      refAudioFile: clone.refAudioFile,
      refAudioText: clone.refAudioText,
      voiceUseConsent: clone.voiceUseConsent,
      transcriptionHelpText: referenceAudioHint,
      onTranscribe: () => void transcriptions.transcribe(clone.refAudioFile, 'clone'),
      onRefAudioChange: clone.setCloneReference,
      onAcceptConsent: clone.acceptVoiceUseConsent,
      onRefAudioTextChange: clone.setRefAudioText,
    },
    saveClone: {
      ...transcription('design'),
      ...saveClone,
      testAudioUrl: drawn(saveClone.testAudioUrl),
      keptAudio,
      onTranscribe: () => void transcriptions.transcribe(saveClone.referenceAudio, 'design'),
      tooltipText: referenceAudioHint,
    },
    voiceDesign: { ...voiceDesign.props, audioUrl: drawn(voiceDesign.props.audioUrl), keptAudio },
    generationSettings: {
      settingsLevel,
      activePreset: matchGenerationPreset(preferences),
      modelProfile: preferences.modelProfile,
      modelStatus: models.modelStatus,
      visibleModelProfiles: MODEL_PROFILES,
      isModelSwitching: models.isModelSwitching,
      isModelLoading: models.isModelLoading,
      isGenerationBusy: slot.isPreparing || slot.isGenerating,
      showTechnicalDetails: models.showTechnicalDetails,
      profileSelectionMismatch: models.profileSelectionMismatch,
      activeBackendModelLabel: models.activeBackendModelLabel,
      shouldShowPhysicalGpuSelector: models.shouldShowPhysicalGpuSelector,
      ggmlBackend: models.ggmlBackend,
      gpuCandidates: models.gpuCandidates,
      selectedGpuIndex: models.selectedGpuIndex,
      selectedGpu: models.selectedGpu,
      language: preferences.synthesisLang,
      languages: languages.languages,
      speed: preferences.speed,
      numStep: preferences.numStep,
      guidanceScale: preferences.guidanceScale,
      pitchShift: preferences.pitchShift,
      getModelProfileLabel,
      onSettingsLevelChange: setSettingsLevel,
      onPresetChange: (preset) => updatePreferences(presetValues(preset)),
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
      isCancelling: slot.isCancelling,
      isPreparing: slot.isPreparing,
      isGenerating: slot.isGenerating,
      isModelSwitching: models.isModelSwitching,
      isModelLoading: models.isModelLoading,
      backendOnline,
      selectedModelMissing: models.selectedModelMissing,
      generationLabel: timers.getLabel(generationMode),
      audioUrl: drawn(slot.audioUrl),
      narrationSession,
      regeneratingSegmentIndex: slot.regeneratingSegmentIndex,
      narrationMessage: slot.narrationMessage,
      keptAudio,
      onGenerate: () => void flow.generateLocalAudio(generationInputs()),
      onCancel: flow.cancelActiveGeneration,
      onRecreateSegment: (index, text) => void flow.recreateNarrationSegment(index, text, generationMode),
      onDownload: (format) => {
        if (slot.audioUrl) generation.downloadGeneratedAudio(slot.audioUrl, format);
      },
    },
    packagedVoices: voices.voices,
    settings,
    selectedVoice: voices.selected,
    closeExpressionPicker: text.closeExpressionPicker,
    releaseLocalData: () => {
      clone.forgetReference();
      const generated = flow.releaseLocalData();
      const design = voiceDesign.releaseLocalData();
      const saved = releaseCloneSaving();
      return { ...generated, outputs: [...generated.outputs, ...saved.outputs, ...design.outputs] };
    },
  };
}
