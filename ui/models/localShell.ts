// What the page holds for the local modes and their panels: the backend's
// state, the models and the stored preferences. The page fills it once; each
// panel reads what it shows, so a new field is added where it is made.

import { createContext, use } from 'react';

import type { LocalPreferences } from '../lib/appPreferences';
import type { SettingsLevel } from '../lib/settingsLevel';
import type { Models } from './useModels';

export interface LocalShell extends Models {
  // null until the backend has first answered or failed to
  backendOnline: boolean | null;
  preferences: LocalPreferences;
  updatePreferences: (change: Partial<LocalPreferences>) => void;
  settingsLevel: SettingsLevel;
  setSettingsLevel: (level: SettingsLevel) => void;
}

export const LocalShellContext = createContext<LocalShell | null>(null);

export function useLocalShell(): LocalShell {
  const shell = use(LocalShellContext);
  if (shell === null) throw new Error('useLocalShell outside the local shell');
  return shell;
}
