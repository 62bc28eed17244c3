// The state and handlers of the local speech modes, handed to their panels;
// what the page holds (the models, the preferences) the panels read from the
// local shell themselves. Each concern is a hook of its own (languages,
// voices, the text box, the generation).

import { useCallback, useEffect, useEffectEvent, useMemo } from 'react';

import type { AppMode, LocalMode } from '../../lib/appModes';
import { useBackendFileUrl } from '../../lib/backendAddress';
import type { BackendClient } from '../../lib/backendClient';
import type { GenerationController } from '../../lib/generationController';
import type { GenerationSettings } from '../generationSettings';
import type { LocalShell } from '../../models/localShell';
import type { TranscriptionPanel } from '../../models/useTranscriptionModel';
import type { ClonePanelProps } from '../cloning/ClonePanel';
import type { HeldBackendFiles } from '../generationOutputs';
import type { GenerationInputs } from '../localGeneration';
import { drawnNarration } from '../narrationSession';
import type { GenerationPanelProps } from '../GenerationPanel';
import { buildGenerationSettings } from '../generationPresets';
import type { GenerationSettingsPanelProps } from '../GenerationSettingsPanel';
import type { SaveClonePanelProps } from '../cloning/SaveClonePanel';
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

export interface LocalModesInput {
  client: BackendClient;
  mode: AppMode;
  // what the page holds for the local modes; the panels read it themselves
  shell: LocalShell;
  // the page's one single-flight controller of generations
  controller: GenerationController;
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
  shell,
  referenceAudioHint,
  setPageMessage,
  setMode,
  controller,
}: LocalModesInput): LocalModes {
  const { backendOnline, preferences, updatePreferences, models, downloads, transcription } = shell;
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

  const { setTranscriptionNotice } = transcription;
  const clearCloneNotice = useCallback(
    () => setTranscriptionNotice('clone', { info: null, error: null }),
    [setTranscriptionNotice],
  );
  const clone = useCloneReference(clearCloneNotice);
  const transcriptions = useReferenceTranscriptions({
    client,
    prepareModel: transcription.ensureTranscriptionModel,
    setNotice: setTranscriptionNotice,
    // the clone-saving flow is made below; this runs only after a render
    transcripts: { clone: clone.setRefAudioText, design: (text) => saveClone.onReferenceTextChange(text) },
  });

  const settings = useMemo(
    () => buildGenerationSettings(preferences, models.ggmlBackend),
    [preferences, models.ggmlBackend],
  );
  const { checkModelReadiness } = models;
  const openModelSetup = downloads.openModelDialog;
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
  });

  const keptAudio = useKeptAudio(
    client,
    slot.isGenerating ||
      slot.regeneratingSegmentIndex !== null ||
      saveClone.isTesting ||
      voiceDesign.props.isGenerating,
  );

  const transcribing = (panel: TranscriptionPanel) => ({
    isTranscribing: transcriptions.transcribing[panel],
    onCancelTranscription: () => transcriptions.cancel(panel),
  });
  const textBox = {
    textInputRef: text.textInputRef,
    expressionPickerOpen: text.expressionPickerOpen,
    onToggleExpressionPicker: text.toggleExpressionPicker,
    onCloseExpressionPicker: text.closeExpressionPicker,
    onInsertExpressionTag: text.insertExpressionTag,
    onPasteText: () => void text.pasteText(),
  };
  return {
    textToSpeech: {
      ...textBox,
      userPresets: voices.userPresets,
      voices: voices.voices,
      selectedVoice: voices.selected.name,
      selectedVoiceSource: voices.selected.source,
      previewingId: voices.previewingId,
      onSelectVoice: voices.selectVoice,
      onPreviewVoice: voices.playVoicePreview,
      onDeletePreset: (name) => void voices.deletePreset(name),
      onReopenVoiceDesign: voiceDesign.reopen,
    },
    clone: {
      ...textBox,
      ...transcribing('clone'),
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
      ...transcribing('design'),
      ...saveClone,
      testAudioUrl: drawn(saveClone.testAudioUrl),
      keptAudio,
      onTranscribe: () => void transcriptions.transcribe(saveClone.referenceAudio, 'design'),
      tooltipText: referenceAudioHint,
    },
    voiceDesign: { ...voiceDesign.props, audioUrl: drawn(voiceDesign.props.audioUrl), keptAudio },
    generationSettings: {
      languages: languages.languages,
      isGenerationBusy: slot.isPreparing || slot.isGenerating,
    },
    generation: {
      isCancelling: slot.isCancelling,
      isPreparing: slot.isPreparing,
      isGenerating: slot.isGenerating,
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
