import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { startLoopbackBackend, type LoopbackBackend } from '../testing/loopbackBackend';
import type { HeldBackendFiles } from '../local/generationOutputs';
import { CLEAR_CONFIRMATION, CLEAR_DURING_GENERATION, clearLocalData, type LocalDataShell } from './clearLocalData';

const STORED: Record<string, string> = {
  morvane_app_preferences_v1: '{"version":1,"lastMode":"clone"}',
  morvane_model_profile: 'f16_native',
  morvane_generation_settings_level: 'advanced',
  theme: 'dark',
  morvane_backend_port: '4100',
  morvane_backend_base_url: 'http://127.0.0.1:4100',
  morvane_backend_code_version: '2.0.1',
  morvane_backend_startup_status: '{"status":"failed"}',
  morvane_backend_startup_issue: '{"code":"BACKEND_START_FAILURE"}',
  morvane_backend_runtime_download_progress: '{"status":"error"}',
  morvane_voice_use_consent_v1: 'true',
  morvane_emotion_tts_draft_v1: 'rascunho',
};
const KEPT = Object.keys(STORED).slice(3);

let backend: LoopbackBackend;
beforeEach(async () => {
  localStorage.clear();
  for (const [key, value] of Object.entries(STORED)) localStorage.setItem(key, value);
  backend = await startLoopbackBackend(() => ({ body: { ok: true } }));
});
afterEach(() => backend.close());

function shellWith(
  overrides: Partial<LocalDataShell>,
  released: HeldBackendFiles = { narrationSessionId: null, outputs: [] },
) {
  const shell = {
    client: createBackendClient(),
    generationRunning: () => false,
    confirm: vi.fn(() => true),
    setPageMessage: vi.fn(),
    resetPreferences: vi.fn(),
    releaseLocalModes: vi.fn(() => released),
    ...overrides,
  };
  return shell;
}

const storedKeys = () => Object.keys({ ...localStorage }).sort();

describe('clearLocalData', () => {
  test('during a generation it only shows the waiting message', () => {
    const shell = shellWith({ generationRunning: () => true });
    clearLocalData(shell);
    expect(shell.setPageMessage).toHaveBeenCalledWith(CLEAR_DURING_GENERATION);
    expect(shell.confirm).not.toHaveBeenCalled();
    expect(shell.resetPreferences).not.toHaveBeenCalled();
    expect(storedKeys()).toEqual(Object.keys(STORED).sort());
  });

  test('a cancelled confirmation changes nothing', () => {
    const shell = shellWith({ confirm: vi.fn(() => false) });
    clearLocalData(shell);
    expect(shell.confirm).toHaveBeenCalledWith(CLEAR_CONFIRMATION);
    expect(shell.resetPreferences).not.toHaveBeenCalled();
    expect(shell.releaseLocalModes).not.toHaveBeenCalled();
    expect(storedKeys()).toEqual(Object.keys(STORED).sort());
  });

  test('after confirmation it removes exactly the three keys, resets the page and lets the backend drop what the modes held', async () => {
    const shell = shellWith(
      {},
      {
        narrationSessionId: 'sessão 1/a',
        outputs: [
          `${backend.url}/outputs/temp_tts 1.wav`,
          `${backend.url}/outputs/voz_salva.wav`,
          'temp_design.wav',
          '',
        ],
      },
    );
    clearLocalData(shell);
    expect(storedKeys()).toEqual(KEPT.sort());
    for (const key of KEPT) expect(localStorage.getItem(key)).toBe(STORED[key]);
    expect(shell.resetPreferences).toHaveBeenCalledOnce();
    expect(shell.setPageMessage).toHaveBeenCalledWith(null);
    await vi.waitFor(() => expect(backend.requests).toHaveLength(3), { timeout: 10_000 });
    expect(backend.requests.map((request) => [request.method, request.path]).sort()).toEqual([
      ['DELETE', '/generate/narration/sess%C3%A3o%201%2Fa'],
      ['DELETE', '/outputs/temp_design.wav'],
      ['DELETE', '/outputs/temp_tts%201.wav'],
    ]);
  });

  test('a backend that cannot be reached still leaves the page cleared', async () => {
    await backend.close();
    const shell = shellWith({}, { narrationSessionId: 'n1', outputs: ['/outputs/temp_a.wav'] });
    expect(() => clearLocalData(shell)).not.toThrow();
    expect(shell.resetPreferences).toHaveBeenCalledOnce();
    expect(storedKeys()).toEqual(KEPT.sort());
    backend = await startLoopbackBackend();
  });
});
