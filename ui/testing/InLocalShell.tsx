// The local shell of the panels' and the local modes' tests: the real model
// hooks at rest (outside the local modes, with a backend that never answers)
// and real preferences, under what the test holds fixed.

import { useCallback, useState, type ReactNode } from 'react';

import { DEFAULT_APP_PREFERENCES, type LocalPreferences } from '../lib/appPreferences';
import type { BackendClient } from '../lib/backendClient';
import type { ModelProfileId } from '../lib/modelProfiles';
import type { SettingsLevel } from '../lib/settingsLevel';
import { LocalShellContext, type LocalShell } from '../models/localShell';
import { useModels, type Models } from '../models/useModels';

export interface TestShell {
  // where the preferences start; the panels change them as the page's would
  preferences?: Partial<LocalPreferences>;
  settingsLevel?: SettingsLevel;
  // held as given on every render (the backend online unless given)
  backendOnline?: boolean | null;
  models?: Partial<Models['models']>;
  downloads?: Partial<Models['downloads']>;
  switching?: Partial<Models['switching']>;
  transcription?: Partial<Models['transcription']>;
}

const refuse = () => Promise.reject(new TypeError('no backend in this test'));
const unanswered: BackendClient = { fetch: refuse, fetchWithLocalFallback: refuse };
const noMessage = () => {};

export function useTestShell(given: TestShell = {}): LocalShell {
  const [preferences, setPreferences] = useState<LocalPreferences>(() => ({
    ...DEFAULT_APP_PREFERENCES,
    ...given.preferences,
  }));
  const [settingsLevel, setSettingsLevel] = useState<SettingsLevel>(given.settingsLevel ?? 'basic');
  const updatePreferences = useCallback(
    (change: Partial<LocalPreferences>) => setPreferences((current) => ({ ...current, ...change })),
    [],
  );
  const setSelectedProfile = useCallback(
    (modelProfile: ModelProfileId) => updatePreferences({ modelProfile }),
    [updatePreferences],
  );
  const real = useModels({
    client: unanswered,
    mode: 'gemini',
    selectedProfile: preferences.modelProfile,
    setSelectedProfile,
    setPageMessage: noMessage,
    backendOnline: null,
  });
  return {
    backendOnline: given.backendOnline === undefined ? true : given.backendOnline,
    models: { ...real.models, ...given.models },
    downloads: { ...real.downloads, ...given.downloads },
    switching: { ...real.switching, ...given.switching },
    transcription: { ...real.transcription, ...given.transcription },
    preferences,
    updatePreferences,
    settingsLevel,
    setSettingsLevel,
  };
}

export function InLocalShell({ children, ...given }: TestShell & { children: ReactNode }) {
  return <LocalShellContext value={useTestShell(given)}>{children}</LocalShellContext>;
}
