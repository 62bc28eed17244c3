// The voice-design mode as React state: the flow lives as long as the page
// and always reaches the page's current values; the phrase template follows
// the mode's language, whatever mode is on screen.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { useKnownBackendAddress } from '../../lib/backendAddress';
import type { BackendClient } from '../../lib/backendClient';
import type { GenerationSettings } from '../generationSettings';
import type { ModelReadiness } from '../../models/modelReadiness';
import type { ModelProfileId } from '../../lib/modelProfiles';
import type { GenerationTimers } from '../generationTimers';
import { defaultLanguageForBrowser, type LanguageOption } from '../languages';
import { VOICE_DESIGN_TIMER, VoiceDesign, voiceDesignTexts, type VoiceDesignChoice } from './voiceDesign';
import type { VoiceDesignPanelProps } from './VoiceDesignPanel';
import type { UserPreset } from '../../lib/backendRecords';

export interface VoiceDesignHookShell {
  client: BackendClient;
  timers: GenerationTimers;
  checkModelReadiness: () => Promise<ModelReadiness>;
  openModelSetup: () => void;
  // the mode's language, its search and the lists to pick from
  language: string;
  languageSearch: string;
  languageOption: LanguageOption | null;
  languageOptions: readonly LanguageOption[];
  languageMatches: readonly LanguageOption[];
  setLanguage: (language: string) => void;
  setLanguageSearch: (search: string) => void;
  modelProfile: ModelProfileId;
  settings: GenerationSettings;
  userPresets: readonly UserPreset[];
  selectUserVoice: (name: string) => void;
  reloadUserPresets: () => Promise<void>;
  showVoiceDesignMode: () => void;
  // a reopened design's profile, without switching the loaded model
  selectModelProfile: (profile: ModelProfileId) => void;
}

export function useVoiceDesign(shell: VoiceDesignHookShell) {
  const current = useRef(shell);
  current.current = shell;
  const [flow] = useState(
    () =>
      new VoiceDesign({
        client: shell.client,
        timers: shell.timers,
        checkModelReadiness: () => current.current.checkModelReadiness(),
        openModelSetup: () => current.current.openModelSetup(),
        selectUserVoice: (name) => current.current.selectUserVoice(name),
        reloadUserPresets: () => current.current.reloadUserPresets(),
        showVoiceDesignMode: () => current.current.showVoiceDesignMode(),
        setLanguage: (language) => current.current.setLanguage(language),
        selectModelProfile: (profile) => current.current.selectModelProfile(profile),
        defaultLanguage: () => defaultLanguageForBrowser(),
      }),
  );
  const state = useSyncExternalStore(flow.subscribe, flow.getState);
  const generationLabel = useSyncExternalStore(shell.timers.subscribe, () => shell.timers.getLabel(VOICE_DESIGN_TIMER));

  // Asked once the backend's address is known, again for each language,
  // and again at a new address while the language's template is missing.
  const address = useKnownBackendAddress();
  useEffect(() => {
    if (address !== null) void flow.ensureDesignPhraseTemplate(shell.language);
  }, [flow, shell.language, address]);
  useEffect(() => flow.dispose, [flow]);

  const choice = (): VoiceDesignChoice => ({
    language: current.current.language,
    languageOption: current.current.languageOption,
    modelProfile: current.current.modelProfile,
    settings: current.current.settings,
  });
  const props: Omit<VoiceDesignPanelProps, 'keptAudio'> = {
    ...state,
    language: shell.language,
    languageSearch: shell.languageSearch,
    visibleLanguageMatches: shell.languageMatches,
    languageOptions: shell.languageOptions,
    languageOption: shell.languageOption,
    phrasePreview: voiceDesignTexts(state, shell).phrase,
    presets: shell.userPresets.filter((preset) => preset.source === 'voice_design' && preset.voice_design !== null),
    getGenerationLabel: () => generationLabel,
    onNameChange: flow.setName,
    onLanguageSearchChange: shell.setLanguageSearch,
    onLanguageChange: (language, label) => {
      current.current.setLanguage(language);
      if (label !== undefined) current.current.setLanguageSearch(label);
    },
    onAttributeChange: flow.setVoiceDesignAttribute,
    onCreate: () => void flow.createDesignedVoice(choice()),
    onCancel: flow.cancelDesignedVoice,
    onSave: () => void flow.saveDesignedVoice(choice()),
    onReopenPreset: flow.reopenVoiceDesignPreset,
  };
  return { props, reopen: flow.reopenVoiceDesignPreset, releaseLocalData: flow.releaseLocalData };
}
