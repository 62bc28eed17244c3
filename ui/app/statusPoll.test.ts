import { afterEach, describe, expect, test } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { readBackendStatus } from './statusPoll';
import { byPath, startLoopbackBackend, type Answer, type LoopbackBackend } from '../testing/loopbackBackend';

let backend: LoopbackBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

const healthy: Record<string, Answer> = {
  '/device': { body: { type: 'cuda', label: 'RTX 4060' } },
  '/health': { body: { model_loaded: true, model_devices: { model_device: 'cuda:0' } } },
  '/gpus': { body: { gpus: [{ name: 'RTX 4060', cuda_index: 0 }], selected_cuda_index: 0 } },
  '/model/status': { body: { active_profile: 'q8_native', loaded: true } },
};

async function read(table: Record<string, Answer>) {
  backend = await startLoopbackBackend(byPath(table));
  return readBackendStatus(createBackendClient([]));
}

describe('readBackendStatus', () => {
  test('sends the four reads and reads every success body', async () => {
    const reading = await read(healthy);
    expect(backend!.paths().sort()).toEqual(['/device', '/gpus', '/health', '/model/status']);
    expect(reading).toMatchObject({
      device: { type: 'cuda', label: 'RTX 4060' },
      gpus: { selected_cuda_index: 0 },
      health: { model_loaded: true, model_devices: { model_device: 'cuda:0' } },
      modelStatus: { status: { active_profile: 'q8_native' }, text: '{"active_profile":"q8_native","loaded":true}' },
    });
  });

  test('/health answered and /model/status 404: the model status is left out', async () => {
    const reading = await read({ ...healthy, '/model/status': { status: 404, body: { detail: 'Not Found' } } });
    expect(reading?.health).not.toBeNull();
    expect(reading?.modelStatus).toBeNull();
  });

  test('a failure status of /health leaves the other answers', async () => {
    const reading = await read({ ...healthy, '/health': { status: 503, raw: 'starting' } });
    expect(reading).toMatchObject({ health: null, device: { label: 'RTX 4060' } });
  });

  test('/gpus without a numeric selected index reads as none', async () => {
    const reading = await read({ ...healthy, '/gpus': { body: { gpus: 'many', selected_cuda_index: '0' } } });
    expect(reading?.gpus).toEqual({ gpus: [], selected_cuda_index: null });
  });

  test.each<{ case: string; change: Record<string, Answer> }>([
    { case: 'a request without an answer', change: { '/gpus': { drop: true } } },
    { case: 'a success body that is not JSON', change: { '/device': { raw: 'cpu' } } },
    { case: 'a success body that is not an object', change: { '/model/status': { raw: 'null' } } },
  ])('$case makes the backend offline', async ({ change }) => {
    expect(await read({ ...healthy, ...change })).toBeNull();
  });

  test('numbers out of range and unknown values are read into a defined record', async () => {
    const reading = await read({
      ...healthy,
      '/model/status': {
        body: {
          loaded: 'yes',
          profiles: { q8_native: { installed: 1 }, f16_native: null },
          download: { status: 'teleporting', downloaded_bytes: -5, total_bytes: 1e308 * 10 },
        },
      },
    });
    expect(reading?.modelStatus?.status).toMatchObject({
      loaded: false,
      profiles: { q8_native: { installed: false, runnable: true } },
      download: { status: 'teleporting', downloaded_bytes: 0, total_bytes: 0 },
    });
  });
});
