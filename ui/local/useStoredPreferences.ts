// The local modes' stored preferences as the page's state: their values and
// the mode shown last, one versioned record written once a burst of changes
// ends, and the model profile and the settings level, each under a key of
// its own.

import { useCallback, useEffect, useState } from 'react';

import type { AppMode } from '../lib/appModes';
import {
  DEFAULT_APP_PREFERENCES,
  readAppPreferences,
  writeAppPreferences,
  type AppPreferences,
  type LocalPreferences,
} from '../lib/appPreferences';
import { initialModelProfile, writeModelProfile } from '../lib/modelProfiles';
import { readSettingsLevel, writeSettingsLevel } from '../lib/settingsLevel';

// A burst of changes (typing) is written once, this long after the last one.
export const PREFERENCE_SAVE_DELAY_MS = 250;

function initialRecord(): AppPreferences {
  const stored = readAppPreferences();
  return { ...stored, modelProfile: initialModelProfile(stored.modelProfile) };
}

export function useStoredPreferences() {
  const [record, setRecord] = useState(initialRecord);
  const [settingsLevel, setSettingsLevel] = useState(() => readSettingsLevel());

  const setMode = useCallback(
    (lastMode: AppMode) => setRecord((current) => (current.lastMode === lastMode ? current : { ...current, lastMode })),
    [],
  );
  const updatePreferences = useCallback(
    (change: Partial<LocalPreferences>) => setRecord((current) => ({ ...current, ...change })),
    [],
  );
  const resetPreferences = useCallback(() => {
    setRecord({ ...DEFAULT_APP_PREFERENCES });
    setSettingsLevel('basic');
  }, []);

  useEffect(() => {
    const timer = setTimeout(() => {
      try {
        writeAppPreferences(record);
      } catch {
        // storage full or refused: the earlier record stays
      }
    }, PREFERENCE_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [record]);
  useEffect(() => writeModelProfile(record.modelProfile), [record.modelProfile]);
  useEffect(() => writeSettingsLevel(settingsLevel), [settingsLevel]);

  // the record's local values are the local modes' preferences
  const preferences: LocalPreferences = record;
  return {
    mode: record.lastMode,
    setMode,
    preferences,
    updatePreferences,
    settingsLevel,
    setSettingsLevel,
    resetPreferences,
  };
}
