// Every poll hands the model state its answers; those equal to the last ones
// applied must not replace the state (nor redraw the page).
import { act, renderHook } from '@testing-library/react';
import { describe, expect, test } from 'vitest';

import { createBackendClient } from '../lib/backendClient';
import { readHealthStatus, readModelDownloadProgress, readModelStatus } from '../lib/backendRecords';
import { useModelProfiles, type ModelProfiles } from './useModelProfiles';

function renderProfiles() {
  let renders = 0;
  const rendered = renderHook(() => {
    renders += 1;
    // a cloud mode: no readiness read at mount
    return useModelProfiles({
      client: createBackendClient([]),
      mode: 'gemini',
      selectedProfile: 'q8_native',
      setSelectedProfile: () => {},
      setPageMessage: () => {},
    });
  });
  return { ...rendered, renders: () => renders };
}

const statusBody = {
  active_profile: 'q8_native',
  loaded: true,
  profiles: { q8_native: { installed: true, runnable: true, is_active: true, path: 'm/q8' } },
};

describe('answers applied to the model state', () => {
  test.each<{ value: string; apply: (models: ModelProfiles, changed: boolean) => void }>([
    { value: 'device', apply: (m, changed) => m.setDevice({ type: 'cuda', label: changed ? 'GPU 1' : 'GPU 0' }) },
    { value: 'model devices', apply: (m, changed) => m.setModelDevices({ model_device: changed ? 'cpu' : 'cuda:0' }) },
    {
      value: 'download',
      apply: (m, changed) =>
        m.setModelDownload(
          readModelDownloadProgress({ status: 'downloading', downloaded_bytes: changed ? 20 : 10, total_bytes: 100 }),
        ),
    },
    {
      value: 'model status',
      apply: (m, changed) => m.applyStatus(readModelStatus({ ...statusBody, loading: changed })),
    },
    {
      value: 'health',
      apply: (m, changed) => m.applyHealth(readHealthStatus({ model_loaded: true, model_loading: changed })),
    },
  ])('an unchanged $value keeps the state and draws nothing; a changed one replaces it', ({ apply }) => {
    const { result, renders, unmount } = renderProfiles();
    act(() => apply(result.current, false));
    const applied = result.current.model;
    const drawn = renders();

    act(() => apply(result.current, false));
    act(() => apply(result.current, false));
    expect(result.current.model).toBe(applied);
    expect(renders()).toBe(drawn);

    act(() => apply(result.current, true));
    expect(result.current.model).not.toBe(applied);
    unmount();
  });
});
