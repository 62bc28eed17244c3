import { afterEach, describe, expect, test, vi } from 'vitest';

import { readModelStatus, type ModelStatus } from '../lib/backendRecords';
import {
  SWITCH_TIMEOUT_MESSAGE,
  isProfileLoaded,
  isRetryableLoadError,
  switchModelProfile,
  type LoadAnswer,
} from './modelSwitch';

const status = (body: Record<string, unknown>) =>
  readModelStatus({ profiles: { f16_native: { installed: true, path: 'm/f16' } }, ...body });
const loaded = status({ active_profile: 'f16_native', loaded: true });
const idle = status({ active_profile: 'q8_native', loaded: true });
const loading = status({ active_profile: 'f16_native', loading: true });
const failedWith = (error: string) => status({ active_profile: 'f16_native', last_model_error: error });

// A backend of the test: the statuses it reads out in turn (the last one
// repeats), the answers to load requests in turn, and a clock that only
// moves when the switch sleeps.
function fakeBackend(statuses: ModelStatus[], answers: LoadAnswer[] = []) {
  const log: string[] = [];
  let clock = 0;
  let read = 0;
  let loads = 0;
  return {
    log,
    options: {
      readStatus: async () => {
        log.push('read');
        return statuses[Math.min(read++, statuses.length - 1)];
      },
      requestLoad: async () => {
        log.push('load');
        return answers[Math.min(loads++, answers.length - 1)] ?? { ok: true, status: 202 };
      },
      now: () => clock,
      sleep: async (ms: number) => {
        log.push(`sleep ${ms}`);
        clock += ms;
      },
    },
  };
}

describe('switchModelProfile', () => {
  test('a profile already loaded: no load request', async () => {
    const backend = fakeBackend([loaded]);
    await expect(switchModelProfile('f16_native', backend.options)).resolves.toBe(loaded);
    expect(backend.log).toEqual(['read']);
  });

  test('waits for a running load to settle, reading every 500 ms, then asks for the load', async () => {
    const backend = fakeBackend([loading, loading, idle, loading, loaded]);
    const seen: ModelStatus[] = [];
    await expect(switchModelProfile('f16_native', { ...backend.options, onStatus: (s) => seen.push(s) })).resolves.toBe(
      loaded,
    );
    expect(backend.log).toEqual([
      'read',
      'sleep 500',
      'read',
      'sleep 500',
      'read',
      'load',
      'read',
      'sleep 500',
      'read',
    ]);
    expect(seen).toHaveLength(5);
  });

  test('a first refusal with [Errno 22] Invalid argument is asked again after 750 ms', async () => {
    const backend = fakeBackend(
      [idle, loaded],
      [
        { ok: false, status: 500, detail: 'OSError: [Errno 22] Invalid argument' },
        { ok: true, status: 200 },
      ],
    );
    await expect(switchModelProfile('f16_native', backend.options)).resolves.toBe(loaded);
    expect(backend.log).toEqual(['read', 'load', 'sleep 750', 'load', 'read']);
  });

  test('three retryable refusals fail with their detail after three requests', async () => {
    const refusal = { ok: false, status: 500, detail: '[Errno 22] Invalid argument' };
    const backend = fakeBackend([idle], [refusal]);
    await expect(switchModelProfile('f16_native', backend.options)).rejects.toThrow('[Errno 22] Invalid argument');
    expect(backend.log.filter((step) => step === 'load')).toHaveLength(3);
  });

  test.each([
    {
      case: 'with a detail',
      answer: { ok: false, status: 409, detail: 'Outro carregamento em andamento.' },
      message: 'Outro carregamento em andamento.',
    },
    {
      case: 'without a detail',
      answer: { ok: false, status: 500 },
      message: 'Nao foi possivel alternar o modelo agora.',
    },
  ])('a refusal that is not retryable fails at once $case', async ({ answer, message }) => {
    const backend = fakeBackend([idle], [answer]);
    await expect(switchModelProfile('f16_native', backend.options)).rejects.toThrow(message);
    expect(backend.log).toEqual(['read', 'load']);
  });

  test('after a 202 that settles without the profile, a second request goes at once; a 200 that fails the same way ends it', async () => {
    const backend = fakeBackend(
      [idle, failedWith('CUDA out of memory'), failedWith('CUDA out of memory')],
      [
        { ok: true, status: 202 },
        { ok: true, status: 200 },
      ],
    );
    await expect(switchModelProfile('f16_native', backend.options)).rejects.toThrow(
      'Falha ao carregar modelo de voz. Detalhes: CUDA out of memory',
    );
    expect(backend.log).toEqual(['read', 'load', 'read', 'load', 'read']);
  });

  test('a retryable model error after a 200 waits 750 ms and asks again', async () => {
    const backend = fakeBackend([idle, failedWith(' invalid argument '), loaded], [{ ok: true, status: 200 }]);
    await expect(switchModelProfile('f16_native', backend.options)).resolves.toBe(loaded);
    expect(backend.log).toEqual(['read', 'load', 'read', 'sleep 750', 'load', 'read']);
  });

  test('three loads answered 202 that never load: at most 3 requests and 4 waits', async () => {
    const backend = fakeBackend([idle], [{ ok: true, status: 202 }]);
    await expect(switchModelProfile('f16_native', backend.options)).rejects.toThrow(
      'Nao foi possivel alternar o modelo agora.',
    );
    expect(backend.log).toEqual(['read', 'load', 'read', 'load', 'read', 'load', 'read']);
  });

  test('a backend that stays loading for 300 s ends the switch', async () => {
    const backend = fakeBackend([loading]);
    await expect(switchModelProfile('f16_native', backend.options)).rejects.toThrow(SWITCH_TIMEOUT_MESSAGE);
    const reads = backend.log.filter((step) => step === 'read').length;
    expect(reads).toBe(600 + 1);
    expect(backend.log).not.toContain('load');
  });

  test('the wait after a load has its own deadline', async () => {
    const backend = fakeBackend([idle, loading], [{ ok: true, status: 202 }]);
    await expect(switchModelProfile('f16_native', { ...backend.options, timeoutMs: 2000 })).rejects.toThrow(
      SWITCH_TIMEOUT_MESSAGE,
    );
    expect(backend.log.filter((step) => step === 'read')).toHaveLength(1 + 5);
  });

  test('a failed status read fails the switch with its error', async () => {
    const backend = fakeBackend([idle]);
    const readStatus = async () => {
      throw new Error('HTTP 500');
    };
    await expect(switchModelProfile('f16_native', { ...backend.options, readStatus })).rejects.toThrow('HTTP 500');
  });
});

describe('switchModelProfile on the system clock and timers', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  test('reads every 500 ms, retries after 750 ms and gives up after 300 s', async () => {
    vi.useFakeTimers();
    const reads: number[] = [];
    const loads: number[] = [];
    let answer: LoadAnswer = { ok: false, status: 500, detail: '[Errno 22] Invalid argument' };
    const start = Date.now();
    const switching = switchModelProfile('f16_native', {
      readStatus: async () => {
        reads.push(Date.now() - start);
        return loads.length === 0 ? (reads.length < 3 ? loading : idle) : loading;
      },
      requestLoad: async () => {
        loads.push(Date.now() - start);
        const given = answer;
        answer = { ok: true, status: 202 };
        return given;
      },
    });
    const outcome = expect(switching).rejects.toThrow(SWITCH_TIMEOUT_MESSAGE);
    await vi.advanceTimersByTimeAsync(1000);
    expect(reads).toEqual([0, 500, 1000]);
    expect(loads).toEqual([1000]);
    await vi.advanceTimersByTimeAsync(750);
    expect(loads).toEqual([1000, 1750]);
    await vi.advanceTimersByTimeAsync(300_000);
    await outcome;
    expect(reads.at(-1)).toBe(1750 + 300_000);
  });
});

describe('load errors and loaded profiles', () => {
  test.each([
    ['[Errno 22] Invalid argument', true],
    ['  [ERRNO 22] ', true],
    ['RuntimeError: invalid ARGUMENT', true],
    ['[Errno 2] No such file', false],
    ['', false],
  ])('%o is retryable: %s', (text, retryable) => {
    expect(isRetryableLoadError(text)).toBe(retryable);
  });

  test.each([
    { case: 'active and loaded', body: { active_profile: 'f16_native', loaded: true }, loaded: true },
    { case: 'by folder', body: { active_profile: 'q8_native', model_path: 'M\\F16 ', loaded: true }, loaded: true },
    { case: 'still loading', body: { active_profile: 'f16_native', loaded: true, loading: true }, loaded: false },
    { case: 'not loaded', body: { active_profile: 'f16_native' }, loaded: false },
    { case: 'another profile', body: { active_profile: 'q8_native', model_path: 'm/q8', loaded: true }, loaded: false },
  ])('isProfileLoaded: $case', ({ body, loaded }) => {
    expect(isProfileLoaded(status(body), 'f16_native')).toBe(loaded);
  });
});
