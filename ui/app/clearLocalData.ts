// The status panel's "Limpar dados locais": the preferences of this device
// and what the local modes hold, after the user's confirmation.

import type { BackendClient } from '../lib/backendClient';
import { removeStoredKey } from '../lib/localStore';
import { APP_PREFERENCES_KEY, MODEL_PROFILE_KEY, SETTINGS_LEVEL_KEY } from '../lib/storageKeys';
import { deleteNarrationSession, deleteTemporaryOutput, type HeldBackendFiles } from '../local/generationOutputs';

export const CLEAR_DURING_GENERATION = 'Aguarde a geração ou o cancelamento terminar antes de limpar os dados locais.';
export const CLEAR_CONFIRMATION = 'Limpar rascunhos, arquivos temporários e preferências deste dispositivo?';

// Exactly these: the theme, the backend records, the consent and the cloud
// pages' data stay.
export const CLEARED_KEYS = [APP_PREFERENCES_KEY, MODEL_PROFILE_KEY, SETTINGS_LEVEL_KEY] as const;

export interface LocalDataShell {
  client: BackendClient;
  generationRunning: () => boolean;
  confirm: (question: string) => boolean;
  setPageMessage: (message: string | null) => void;
  // mode "tts" and the defaults of the preferences and the settings level
  resetPreferences: () => void;
  // clears the modes' inputs, messages and outputs and gives what they held
  releaseLocalModes: () => HeldBackendFiles;
}

export function clearLocalData(shell: LocalDataShell): void {
  if (shell.generationRunning()) {
    shell.setPageMessage(CLEAR_DURING_GENERATION);
    return;
  }
  if (!shell.confirm(CLEAR_CONFIRMATION)) return;
  for (const key of CLEARED_KEYS) removeStoredKey(key);
  shell.resetPreferences();
  shell.setPageMessage(null);
  const released = shell.releaseLocalModes();
  if (released.narrationSessionId !== null) deleteNarrationSession(shell.client, released.narrationSessionId);
  for (const output of released.outputs) deleteTemporaryOutput(shell.client, output);
}
