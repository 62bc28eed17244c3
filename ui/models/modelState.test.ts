import { describe, expect, test } from 'vitest';

import { readModelStatus, type ModelDownloadProgress } from '../lib/backendRecords';
import {
  INITIAL_MODEL_STATE,
  applyModelStatus,
  backendActiveProfile,
  downloadPercent,
  isDownloadActive,
  missingProfiles,
  selectedModelMissing,
  type ModelState,
} from './modelState';

const entry = (installed: boolean, extra: Record<string, unknown> = {}) => ({
  installed,
  runnable: true,
  path: '',
  ...extra,
});

const bothInstalled = {
  q8_native: entry(true, { is_active: true, path: 'C:\\Models\\Q8' }),
  f16_native: entry(true, { path: 'C:\\Models\\F16' }),
};

describe('applyModelStatus', () => {
  test('adopts the backend’s installed active profile until a profile is chosen by hand', () => {
    const status = readModelStatus({ active_profile: 'q8_native', profiles: bothInstalled, loaded: true });
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'f16_native', false).profile).toBe('q8_native');
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'f16_native', true).profile).toBe('f16_native');
  });

  test.each([
    {
      case: 'an active profile that is not installed',
      active: 'q8_native',
      profiles: { ...bothInstalled, q8_native: entry(false) },
    },
    { case: 'an unknown active profile', active: 'turbo', profiles: bothInstalled },
    { case: 'an active profile without an entry', active: 'q8_native', profiles: { f16_native: entry(true) } },
  ])('does not adopt $case', ({ active, profiles }) => {
    const status = readModelStatus({ active_profile: active, profiles });
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'f16_native', false).profile).toBe('f16_native');
  });

  test.each([
    { case: 'by active profile', body: { active_profile: 'f16_native', loaded: true }, loaded: true },
    {
      case: 'by folder, written another way',
      body: { active_profile: '', model_path: ' c:/models/f16 ', loaded: true },
      loaded: true,
    },
    {
      case: 'loaded, but another model',
      body: { active_profile: 'q8_native', model_path: 'C:\\Models\\Q8', loaded: true },
      loaded: false,
    },
    {
      case: 'both folders empty',
      body: { active_profile: '', model_path: '', loaded: true, profiles: { f16_native: entry(true) } },
      loaded: false,
    },
  ])('model loaded only when the status matches the profile: $case', ({ body, loaded }) => {
    const status = readModelStatus({ profiles: bothInstalled, ...body });
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'f16_native', true).state.loaded).toBe(loaded);
  });

  test.each([
    { case: 'entry installed', body: { profiles: { q8_native: entry(true) }, installed: false }, installed: true },
    { case: 'entry not installed', body: { profiles: { q8_native: entry(false) }, installed: true }, installed: false },
    { case: 'no profiles: the top-level flag', body: { installed: true }, installed: true },
    { case: 'no entry for the profile', body: { profiles: { f16_native: entry(true) } }, installed: false },
  ])('model installed: $case', ({ body, installed }) => {
    const status = readModelStatus(body);
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'q8_native', true).state.installed).toBe(installed);
  });

  test.each([
    { case: 'loaded and settled', body: {}, ready: true },
    { case: 'still loading', body: { loading: true }, ready: false },
    { case: 'not runnable', body: { profiles: { q8_native: { installed: true, runnable: false } } }, ready: false },
    { case: 'another model loaded', body: { active_profile: 'f16_native' }, ready: false },
  ])('a model-load error is over only for a ready model: $case', ({ body, ready }) => {
    const status = readModelStatus({
      active_profile: 'q8_native',
      loaded: true,
      profiles: { q8_native: entry(true) },
      ...body,
    });
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'q8_native', true).modelReady).toBe(ready);
  });

  test.each([
    ['CUDA0', true],
    ['cuda', true],
    ['Vulkan0', false],
    ['', false],
  ])('the compute back end %o means CUDA: %s', (backend, cuda) => {
    const status = readModelStatus({ active_ggml_backend: backend });
    expect(applyModelStatus(INITIAL_MODEL_STATE, status, 'q8_native', true).usesCuda).toBe(cuda);
  });

  test('keeps the download, device and model devices when the status leaves them out', () => {
    const state: ModelState = {
      ...INITIAL_MODEL_STATE,
      download: { status: 'paused' } as ModelDownloadProgress,
      device: { type: 'cpu', label: 'CPU' },
      modelDevices: { model_device: 'cpu' },
    };
    const next = applyModelStatus(state, readModelStatus({}), 'q8_native', true).state;
    expect([next.download, next.device, next.modelDevices]).toEqual([state.download, state.device, state.modelDevices]);
  });

  test('a repeated status changes nothing, not even an object’s identity', () => {
    const body = {
      active_profile: 'q8_native',
      loaded: true,
      profiles: bothInstalled,
      device: { type: 'cpu' },
      download: { status: 'completed' },
    };
    const first = applyModelStatus(INITIAL_MODEL_STATE, readModelStatus(body), 'q8_native', true).state;
    const again = applyModelStatus(first, readModelStatus(structuredClone(body)), 'q8_native', true).state;
    expect(again).toBe(first);
    const moved = applyModelStatus(first, readModelStatus({ ...body, loading: true }), 'q8_native', true).state;
    expect(moved).not.toBe(first);
    expect(moved.profiles).toBe(first.profiles);
    expect(moved.device).toBe(first.device);
  });
});

describe('values derived from the model state', () => {
  const download = (status: string, downloaded = 0, total = 0) =>
    ({ status, downloaded_bytes: downloaded, total_bytes: total }) as ModelDownloadProgress;

  test.each([
    ['downloading', true],
    ['validating', true],
    ['installing', true],
    ['completed', false],
    ['error', false],
    ['paused', false],
    ['cancelled', false],
    ['DOWNLOADING', false],
    ['', false],
  ])('a download %o is active: %s', (status, active) => {
    expect(isDownloadActive(download(status))).toBe(active);
  });

  test.each([
    [50, 200, 25],
    [300, 200, 100],
    [10, 0, 0],
    [0, 0, 0],
    [1, 3, 100 / 3],
  ])('%d of %d bytes is %d %', (downloaded, total, percent) => {
    expect(downloadPercent(download('downloading', downloaded, total))).toBeCloseTo(percent);
  });

  test.each([
    { case: 'entry not installed', state: { profiles: { q8_native: entry(false) }, installed: true }, missing: true },
    { case: 'entry installed', state: { profiles: { q8_native: entry(true) }, installed: false }, missing: false },
    { case: 'no entry, model not installed', state: { profiles: null, installed: false }, missing: true },
    { case: 'nothing known yet', state: { profiles: null, installed: null }, missing: false },
  ])('selected model missing: $case', ({ state, missing }) => {
    const profiles = state.profiles ? readModelStatus({ profiles: state.profiles }).profiles : null;
    expect(selectedModelMissing({ ...INITIAL_MODEL_STATE, ...state, profiles }, 'q8_native')).toBe(missing);
  });

  test('the backend’s active profile is the first active entry with a known id', () => {
    const profiles = (body: unknown) => readModelStatus({ profiles: body }).profiles;
    expect(backendActiveProfile(profiles({ turbo: { is_active: true }, f16_native: { is_active: true } }))).toBeNull();
    expect(backendActiveProfile(profiles({ q8_native: { is_active: false }, f16_native: { is_active: true } }))).toBe(
      'f16_native',
    );
    expect(backendActiveProfile(null)).toBeNull();
  });

  test.each([
    [null, ['q8_native', 'f16_native']],
    [{ f16_native: entry(true) }, ['q8_native']],
    [bothInstalled, []],
    [{ q8_native: entry(false), f16_native: entry(false) }, ['q8_native', 'f16_native']],
  ])('missing profiles of %j', (profiles, missing) => {
    expect(missingProfiles(readModelStatus({ profiles }).profiles)).toEqual(missing);
  });
});
