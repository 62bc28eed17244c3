import { afterEach, describe, expect, test } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { readModelStatus, type ModelStatus } from '../lib/backendRecords';
import { BACKEND_UNREACHABLE_MESSAGE, checkModelReadiness, readinessOf } from './modelReadiness';
import { byPath, startLoopbackBackend, type LoopbackBackend } from '../testing/loopbackBackend';

const entry = (installed: boolean, runnable = true, detail = '') => ({ installed, runnable, detail });

describe('readiness over every state of the selected profile', () => {
  const LOADING = 'Modelo de voz ainda esta carregando. Tente novamente em alguns segundos.';
  test.each([
    { case: 'installed, runnable, loaded', body: { loaded: true, profiles: { f16_native: entry(true) } }, ok: true },
    { case: 'installed, runnable, not loaded', body: { profiles: { f16_native: entry(true) } }, ok: true },
    {
      case: 'installed, runnable, loading',
      body: { loading: true, profiles: { f16_native: entry(true) } },
      message: LOADING,
    },
    {
      case: 'installed, not runnable, with detail',
      body: { profiles: { f16_native: entry(true, false, 'Requer AVX2.') } },
      message: 'Requer AVX2.',
    },
    {
      case: 'installed, not runnable, no detail',
      body: { loading: true, profiles: { f16_native: entry(true, false) } },
      message: 'Este modelo ainda nao e compativel com esta build.',
    },
    {
      case: 'not installed, downloading',
      body: { profiles: { f16_native: entry(false) }, download: { status: 'downloading' } },
      message: 'Modelo (Alta qualidade) ainda esta sendo preparado. Aguarde o download terminar.',
      open: true,
    },
    {
      case: 'not installed, download paused',
      body: { profiles: { f16_native: entry(false) }, download: { status: 'paused' } },
      message: 'Modelo (Alta qualidade) nao encontrado no cliente.',
      open: true,
    },
    {
      case: 'no entry, top-level installed',
      body: { installed: true, profiles: { q8_native: entry(true) } },
      ok: true,
    },
    {
      case: 'no profiles, not installed',
      body: { installed: false },
      message: 'Modelo (Alta qualidade) nao encontrado no cliente.',
      open: true,
    },
  ])('$case', ({ body, ok = false, message, open }) => {
    const result = readinessOf(readModelStatus(body), 'f16_native');
    expect(result).toEqual(ok ? { ok: true } : { ok: false, message, ...(open ? { shouldOpenModelSetup: true } : {}) });
  });
});

describe('checkModelReadiness over a loopback backend', () => {
  let backend: LoopbackBackend | undefined;
  afterEach(async () => {
    await backend?.close();
    backend = undefined;
  });

  test('applies the status it read and answers for the profile selected when it began', async () => {
    backend = await startLoopbackBackend(
      byPath({
        '/model/status': {
          body: { active_profile: 'q8_native', profiles: { q8_native: entry(true), f16_native: entry(false) } },
        },
      }),
    );
    const applied: ModelStatus[] = [];
    const result = await checkModelReadiness(createBackendClient([]), 'f16_native', (status) => applied.push(status));
    expect(applied.map((status) => status.active_profile)).toEqual(['q8_native']);
    expect(result).toEqual({
      ok: false,
      message: 'Modelo (Alta qualidade) nao encontrado no cliente.',
      shouldOpenModelSetup: true,
    });
    expect(backend.paths()).toEqual(['/model/status']);
  });

  test.each([
    { case: '404', answer: { status: 404, body: { detail: 'Not Found' } } },
    { case: '500 with a body that is not JSON', answer: { status: 500, raw: '<html>' } },
  ])('a failure status ($case) lets the generation go ahead, applying nothing', async ({ answer }) => {
    backend = await startLoopbackBackend(() => answer);
    const applied: ModelStatus[] = [];
    expect(await checkModelReadiness(createBackendClient([]), 'q8_native', (status) => applied.push(status))).toEqual({
      ok: true,
    });
    expect(applied).toEqual([]);
  });

  test.each([
    { case: 'a body that is not JSON', answer: { raw: 'ok' } },
    { case: 'a JSON body that is not an object', answer: { raw: '[true]' } },
    { case: 'a connection closed without an answer', answer: { drop: true } },
  ])('$case: the backend cannot be reached', async ({ answer }) => {
    backend = await startLoopbackBackend(() => answer);
    const applied: ModelStatus[] = [];
    const result = await checkModelReadiness(createBackendClient([]), 'q8_native', (status) => applied.push(status));
    expect(result).toEqual({ ok: false, message: BACKEND_UNREACHABLE_MESSAGE });
    expect(applied).toEqual([]);
  });

  test('a backend that is not listening cannot be reached', async () => {
    backend = await startLoopbackBackend();
    await backend.close();
    window.__MORVANE_BACKEND_URL__ = backend.url;
    backend = undefined;
    const result = await checkModelReadiness(createBackendClient([]), 'q8_native', () => {});
    delete window.__MORVANE_BACKEND_URL__;
    expect(result).toEqual({ ok: false, message: BACKEND_UNREACHABLE_MESSAGE });
  });
});
