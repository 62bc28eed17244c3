// The page's model link against a backend of the test on a real loopback
// socket, with the page's own timers (the status poll's first run is at once).
import { act, renderHook, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, test } from 'vitest';

import type { AppMode } from '../lib/appModes';
import { createBackendClient } from '../lib/backendClient';
import type { ModelProfileId } from '../lib/modelProfiles';
import {
  byPath,
  startLoopbackBackend,
  type Answer,
  type ArrivedRequest,
  type LoopbackBackend,
} from '../testing/loopbackBackend';
import { useModelLink } from './useModelLink';

let backend: LoopbackBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

const profiles = (q8: boolean, f16: boolean, active = 'q8_native') => ({
  q8_native: { installed: q8, runnable: true, is_active: active === 'q8_native', path: 'm/q8' },
  f16_native: { installed: f16, runnable: true, is_active: active === 'f16_native', path: 'm/f16' },
});

type Table = Record<string, Answer | ((request: ArrivedRequest) => Answer | Promise<Answer>)>;

const online: Table = {
  '/device': { body: { type: 'cpu', label: 'CPU' } },
  '/health': { body: { model_loaded: true } },
  '/gpus': { body: { gpus: [] } },
  '/runtime/diagnostics': { body: { issues: [] } },
};

async function renderLink(table: Table, { mode = 'tts' as AppMode, profile = 'q8_native' as ModelProfileId } = {}) {
  backend = await startLoopbackBackend(byPath(table));
  const client = createBackendClient([]);
  const rendered = renderHook(
    ({ mode }: { mode: AppMode }) => {
      const [selectedProfile, setSelectedProfile] = useState<ModelProfileId>(profile);
      const [pageMessage, setPageMessage] = useState<string | null>(null);
      const [backendOnline, setBackendOnline] = useState<boolean | null>(null);
      const link = useModelLink({
        client,
        mode,
        selectedProfile,
        setSelectedProfile,
        setPageMessage,
        backendOnline,
        setBackendOnline,
        refreshDiagnostics: async () => {},
      });
      return { link, selectedProfile, pageMessage, backendOnline };
    },
    { initialProps: { mode } },
  );
  return rendered;
}

describe('status poll', () => {
  test('the first run marks the backend online and applies the model status', async () => {
    const { result, unmount } = await renderLink({
      ...online,
      '/model/status': { body: { active_profile: 'q8_native', loaded: true, profiles: profiles(true, false) } },
    });
    await waitFor(() => expect(result.current.backendOnline).toBe(true));
    await waitFor(() => expect(result.current.link.models.model.loaded).toBe(true));
    expect(result.current.link.models.missingProfiles).toEqual(['f16_native']);
    unmount();
  });

  test('/model/status 500: online, with the model flags of /health', async () => {
    const { result, unmount } = await renderLink({
      ...online,
      '/health': { body: { model_loaded: false, model_loading: true, model_assets_present: true } },
      '/model/status': { status: 500, raw: 'boom' },
    });
    await waitFor(() => expect(result.current.backendOnline).toBe(true));
    await waitFor(() =>
      expect(result.current.link.models.model).toMatchObject({ loading: true, installed: true, loaded: false }),
    );
    unmount();
  });

  test('a backend that drops a request is offline', async () => {
    const { result, unmount } = await renderLink({ ...online, '/model/status': { drop: true } });
    await waitFor(() => expect(result.current.backendOnline).toBe(false));
    unmount();
  });
});

describe('the model dialog', () => {
  test('opens by itself once while the selected model is missing, and again after it was installed', async () => {
    let installed = false;
    const { result, rerender, unmount } = await renderLink({
      ...online,
      '/model/status': () => ({ body: { active_profile: 'q8_native', profiles: profiles(installed, false) } }),
    });
    await waitFor(() => expect(result.current.link.downloads.dialogOpen).toBe(true));
    act(() => result.current.link.downloads.setDialogOpen(false));
    rerender({ mode: 'clone' });
    rerender({ mode: 'gemini' });
    rerender({ mode: 'tts' });
    await waitFor(() =>
      expect(backend!.paths().filter((path) => path === '/model/status').length).toBeGreaterThanOrEqual(3),
    );
    expect(result.current.link.downloads.dialogOpen).toBe(false);

    installed = true;
    rerender({ mode: 'clone' });
    await waitFor(() => expect(result.current.link.models.selectedModelMissing).toBe(false));
    installed = false;
    rerender({ mode: 'design' });
    await waitFor(() => expect(result.current.link.downloads.dialogOpen).toBe(true));
    unmount();
  });

  test('a cloud mode never opens it', async () => {
    const { result, unmount } = await renderLink(
      { ...online, '/model/status': { body: { profiles: profiles(false, false) } } },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(result.current.backendOnline).toBe(true));
    await waitFor(() => expect(result.current.link.models.selectedModelMissing).toBe(true));
    expect(result.current.link.downloads.dialogOpen).toBe(false);
    unmount();
  });
});

describe('downloads', () => {
  test('preparing a missing profile shows the provisional record, then the backend’s', async () => {
    let answerDownload: (answer: Answer) => void = () => {};
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': { body: { active_profile: 'q8_native', profiles: profiles(true, false) } },
        '/model/download': () => ({ raw: '' }),
      },
      { mode: 'gemini' },
    );
    backend!.answer((request) =>
      request.path === '/model/download'
        ? new Promise<Answer>((resolve) => (answerDownload = resolve))
        : byPath({
            ...online,
            '/model/status': { body: { active_profile: 'q8_native', profiles: profiles(true, false) } },
          })(request),
    );
    act(() => result.current.link.models.markProfileChosenByHand());
    let preparing!: Promise<void>;
    act(() => {
      preparing = result.current.link.downloads.prepareModelProfile('f16_native');
    });
    await waitFor(() =>
      expect(result.current.link.models.model.download?.message).toBe('Aguarde, iniciando download do modelo.'),
    );
    expect(result.current.selectedProfile).toBe('f16_native');
    expect(result.current.link.downloads.busy).toBe(true);
    expect(result.current.link.downloads.dialogOpen).toBe(true);
    answerDownload({ body: { status: 'downloading', profile: 'f16_native', downloaded_bytes: 10, total_bytes: 40 } });
    await act(() => preparing);
    expect(result.current.link.models.downloadPercent).toBe(25);
    expect(result.current.link.downloads.busy).toBe(false);
    expect(backend!.requests.find((request) => request.path === '/model/download')?.query).toEqual({
      profile: 'f16_native',
    });
    unmount();
  });

  test.each([
    {
      case: 'a detail',
      answer: { status: 409, body: { detail: 'Ja existe um download.' } },
      message: 'Ja existe um download.',
    },
    { case: 'a body that is not JSON', answer: { status: 502, raw: 'bad gateway' }, message: 'HTTP 502' },
    { case: 'a success body that is not JSON', answer: { raw: 'ok' }, message: 'Falha ao validar o modelo.' },
  ])('a failed download request with $case becomes an error record', async ({ answer, message }) => {
    const { result, unmount } = await renderLink(
      { ...online, '/model/status': { body: { profiles: profiles(true, false) } }, '/model/download': answer },
      { mode: 'gemini' },
    );
    await act(() => result.current.link.downloads.prepareModelProfile('f16_native'));
    expect(result.current.pageMessage).toBe(message);
    expect(result.current.link.models.model.download).toMatchObject({
      status: 'error',
      message: 'Não foi possível preparar o modelo.',
      error: message,
    });
    unmount();
  });

  test('an installed profile is selected in the backend with the compute back end', async () => {
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': {
          body: { active_profile: 'q8_native', active_ggml_backend: 'CUDA0', profiles: profiles(true, true) },
        },
        '/model/select': { body: {} },
      },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(result.current.link.models.ggmlBackend).toBe('CUDA0'));
    await act(() => result.current.link.downloads.prepareModelProfile('f16_native'));
    expect(backend!.requests.find((request) => request.path === '/model/select')?.query).toEqual({
      profile: 'f16_native',
      ggml_backend: 'CUDA0',
    });
    unmount();
  });

  test('a completed download selects its profile; a status read without an answer counts as installed', async () => {
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': { body: { active_profile: 'q8_native', profiles: profiles(true, false) } },
        '/model/download/progress': { body: { status: 'completed', profile: 'f16_native' } },
      },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(result.current.backendOnline).toBe(true));
    backend!.answer(
      byPath({
        '/model/status': { drop: true },
        '/model/download/progress': { body: { status: 'completed', profile: 'f16_native' } },
      }),
    );
    await act(() => result.current.link.downloads.pollModelDownloadProgress());
    expect(result.current.selectedProfile).toBe('f16_native');
    expect(result.current.link.models.model.installed).toBe(true);
    unmount();
  });

  test('a status run answered after a newer progress read takes all but its older download record', async () => {
    const record = (bytes: number) => ({
      status: 'downloading',
      profile: 'f16_native',
      downloaded_bytes: bytes,
      total_bytes: 40,
    });
    let answerStatus: (answer: Answer) => void = () => {};
    // the first read is answered; the download poll's own reads stay on their way
    let progressReads = 0;
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': () => new Promise<Answer>((resolve) => (answerStatus = resolve)),
        '/model/download/progress': () =>
          progressReads++ === 0 ? { body: record(30) } : new Promise<Answer>(() => {}),
      },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(backend!.paths()).toContain('/model/status'));
    await act(() => result.current.link.downloads.pollModelDownloadProgress());
    expect(result.current.link.models.downloadPercent).toBe(75);
    answerStatus({ body: { active_profile: 'q8_native', profiles: profiles(true, false), download: record(10) } });
    await waitFor(() => expect(result.current.link.models.missingProfiles).toEqual(['f16_native']));
    expect(result.current.link.models.downloadPercent).toBe(75);
    unmount();
  });

  test('retrying a download of both profiles asks for both in one request', async () => {
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': {
          body: { profiles: profiles(false, false), download: { status: 'error', profile: 'q8_native,f16_native' } },
        },
        '/model/download': { body: { status: 'downloading', profile: 'q8_native,f16_native' } },
      },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(result.current.link.models.model.download?.status).toBe('error'));
    await act(() => result.current.link.downloads.retryModelDownload());
    expect(
      backend!.requests.filter((request) => request.path === '/model/download').map((request) => request.query),
    ).toEqual([{ profiles: 'q8_native,f16_native' }]);
    unmount();
  });
});

describe('switching', () => {
  test('a switch loads the profile and keeps it selected', async () => {
    let loaded = 'q8_native';
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': () => ({
          body: {
            active_profile: loaded,
            loaded: true,
            model_path: `m/${loaded.slice(0, 3)}`,
            profiles: profiles(true, true, loaded),
          },
        }),
        '/model/load': (request) => {
          loaded = request.query.profile;
          return { body: {} };
        },
      },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(result.current.backendOnline).toBe(true));
    act(() => result.current.link.models.markProfileChosenByHand());
    await act(() => result.current.link.switching.switchToModelProfile('f16_native'));
    expect(backend!.requests.find((request) => request.path === '/model/load')?.query).toEqual({
      profile: 'f16_native',
      ggml_backend: '',
      force_reload: 'true',
    });
    expect(result.current.selectedProfile).toBe('f16_native');
    expect(result.current.link.switching.isModelSwitching).toBe(false);
    expect(result.current.link.models.model).toMatchObject({ loaded: true, loading: false });
    unmount();
  });

  test('a refused load puts the backend’s active profile back', async () => {
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': { body: { active_profile: 'q8_native', loaded: true, profiles: profiles(true, true) } },
        '/model/load': { status: 500, body: { detail: { message: 'Sem memoria de video.' } } },
      },
      { mode: 'gemini' },
    );
    await act(() => result.current.link.switching.switchToModelProfile('f16_native'));
    expect(result.current.pageMessage).toBe('Sem memoria de video.');
    expect(result.current.selectedProfile).toBe('q8_native');
    unmount();
  });

  test('a profile that is not installed opens the dialog and stays selected', async () => {
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': { body: { active_profile: 'q8_native', loaded: true, profiles: profiles(true, false) } },
      },
      { mode: 'gemini' },
    );
    act(() => result.current.link.models.markProfileChosenByHand());
    await act(() => result.current.link.switching.switchToModelProfile('f16_native'));
    expect(result.current.link.downloads.dialogOpen).toBe(true);
    expect(result.current.selectedProfile).toBe('f16_native');
    expect(backend!.paths()).not.toContain('/model/load');
    unmount();
  });

  test.each([
    { case: 'success', answer: { body: { device: { type: 'cuda', label: 'NVIDIA RTX A2000' } } }, message: null },
    { case: 'a refusal', answer: { status: 400, body: { detail: 'GPU ocupada.' } }, message: 'GPU ocupada.' },
    { case: 'a refusal without detail', answer: { status: 500, raw: 'x' }, message: 'Falha ao trocar dispositivo.' },
    { case: 'no answer', answer: { drop: true }, message: 'Falha de conexão ao trocar dispositivo.' },
  ])('a GPU switch: $case', async ({ answer, message }) => {
    const { result, unmount } = await renderLink(
      { ...online, '/model/status': { body: {} }, '/device/switch': answer },
      { mode: 'gemini' },
    );
    await waitFor(() => expect(result.current.backendOnline).toBe(true));
    await act(() => result.current.link.switching.switchGpu(1));
    expect(backend!.requests.find((request) => request.path === '/device/switch')?.query).toEqual({
      target: 'cuda',
      index: '1',
    });
    expect(result.current.pageMessage).toBe(message);
    if (!message) {
      expect(result.current.link.models.model).toMatchObject({
        loading: true,
        loaded: false,
        device: { label: 'NVIDIA RTX A2000' },
      });
      expect(result.current.link.switching.selectedCudaIndex).toBe(1);
    }
    unmount();
  });
});

describe('transcription model', () => {
  test('in the clone mode the status is read once the backend is online; a failed download shows in the clone panel', async () => {
    const { result, unmount } = await renderLink(
      {
        ...online,
        '/model/status': { body: {} },
        '/transcription/model/status': { body: { status: 'idle', installed: false } },
        '/transcription/model/download': { status: 500, body: { detail: 'Falha em https://hub/x' } },
      },
      { mode: 'clone' },
    );
    await waitFor(() => expect(result.current.link.transcription.transcriptionStatus?.status).toBe('idle'));
    await act(() => result.current.link.transcription.startTranscriptionDownload());
    const failure = 'Não foi possível preparar a transcrição local. Verifique sua conexão e tente novamente.';
    expect(result.current.link.transcription.transcriptionNotices.clone).toEqual({ info: null, error: failure });
    expect(result.current.link.transcription.transcriptionDownloadButtonLabel).toBe('Tentar novamente');
    expect(result.current.pageMessage).toBeNull();
    unmount();
  });

  test('outside the two panels a failed download is the page message', async () => {
    const { result, unmount } = await renderLink(
      { ...online, '/model/status': { body: {} }, '/transcription/model/download': { status: 503, body: {} } },
      { mode: 'tts' },
    );
    await act(() => result.current.link.transcription.startTranscriptionDownload());
    expect(result.current.pageMessage).toBe('HTTP 503');
    unmount();
  });
});
