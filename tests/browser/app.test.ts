import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener, type OpenAppOptions } from '../support/app-opener';
import { runUntil } from '../support/page-clock';
import { buildDir } from '../support/paths';
import { startStandinBackend } from '../support/standin-backend';

declare global {
  interface Window {
    // the backend address that the host gives the page, as the app reads it
    __MORVANE_BACKEND_URL__?: unknown;
    __MORVANE_BACKEND_PORT__?: unknown;
  }
}

const session = appInChromium();
const app = appOpener(session);
const shots = path.join(buildDir, 'screenshots');
// The clock is paused a minute after it is installed: a pause at a time the
// running clock has already passed fails.
const T0 = new Date('2026-05-01T09:59:00.001Z');

type OpenOptions = Pick<OpenAppOptions, 'context' | 'bridge' | 'stored' | 'viewport'> & {
  colorScheme?: 'light' | 'dark';
};

// No backend, and the theme left to the colour scheme.
const openApp = ({ colorScheme, ...options }: OpenOptions = {}) =>
  app.open({ ...options, theme: colorScheme, seedTheme: false, time: T0 });

const stored = (page: Page, key: string) => page.evaluate((name) => localStorage.getItem(name), key);
const storedJson = async (page: Page, key: string) => JSON.parse((await stored(page, key)) ?? 'null');
const commands = (page: Page) => page.evaluate(() => window.__standin.calls.map((call) => call.command) as string[]);
const waitForStart = (page: Page, count = 1) =>
  page.waitForFunction((expected) => window.__standin.pendingStarts() === expected, count);
const emit = (page: Page, payload: unknown) =>
  page.evaluate((record) => window.__standin.emit('backend-runtime-download-progress', record), payload);
const settleStart = (page: Page, outcome: { value?: unknown; error?: unknown }) =>
  page.evaluate((result) => window.__standin.settleStart(result), outcome);
// React times the reveal of a page that was loading; the paused clock has
// to move for it.
async function waitForCloudPage(page: Page, heading: string) {
  await page.clock.runFor(1_000);
  await page.getByRole('heading', { name: heading }).waitFor();
}
const chip = (page: Page) => page.locator('header button[aria-controls="runtime-details-panel"]');

const reply = { port: 5555, base_url: 'http://127.0.0.1:5555', source: 'custom_env', backend_code_version: ' 2.4.1 ' };
const downloading = {
  status: 'downloading',
  downloaded_bytes: 10,
  total_bytes: 100,
  message: 'Baixando runtime',
  source: 'runtime_on_demand_download',
  artifact: 'runtime',
};
const timeoutError = 'Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\n\t[stderr] carregando modelo';

describe('boot inside the desktop host', () => {
  test('a successful start: subscription first, then the globals, records and events in order', async () => {
    const page = await openApp();
    await waitForStart(page);
    const calls = await commands(page);
    expect(calls.indexOf('event.listen')).toBeLessThan(calls.indexOf('start_backend'));
    expect(calls.filter((command) => command === 'start_backend')).toHaveLength(1);
    expect(await storedJson(page, 'morvane_backend_startup_status')).toEqual({
      status: 'starting',
      message: 'Iniciando Morvane...',
      updated_at: '2026-05-01T10:00:00.001Z',
    });
    await expect.poll(() => chip(page).textContent()).toBe(' Preparando Morvane');

    await emit(page, downloading);
    expect(await storedJson(page, 'morvane_backend_runtime_download_progress')).toEqual(downloading);
    await settleStart(page, { value: reply });
    await page.waitForFunction(
      () => JSON.parse(localStorage.getItem('morvane_backend_startup_status') ?? '{}').status === 'ready',
    );

    expect(await page.evaluate(() => [window.__MORVANE_BACKEND_PORT__, window.__MORVANE_BACKEND_URL__])).toEqual([
      5555,
      'http://127.0.0.1:5555',
    ]);
    expect(await stored(page, 'morvane_backend_port')).toBe('5555');
    expect(await stored(page, 'morvane_backend_base_url')).toBe('http://127.0.0.1:5555');
    expect(await stored(page, 'morvane_backend_code_version')).toBe('2.4.1');
    expect(await stored(page, 'morvane_backend_startup_issue')).toBeNull();
    expect(await stored(page, 'morvane_backend_runtime_download_progress')).toBeNull();
    expect(await storedJson(page, 'morvane_backend_startup_status')).toMatchObject({
      status: 'ready',
      message: 'Carregando vozes...',
    });
    await expect.poll(() => page.locator('footer').textContent()).toBe('Morvane Beta 1.0.3-beta.15·BK2.4.1');

    await page.clock.runFor(3_999);
    expect(await stored(page, 'morvane_backend_startup_status')).not.toBeNull();
    await page.clock.runFor(1);
    expect(await stored(page, 'morvane_backend_startup_status')).toBeNull();
    // Nothing answers at the start's address: the status poll found the backend offline.
    await expect.poll(() => chip(page).textContent()).toBe(' Backend indisponivel');

    const events = await page.evaluate(() =>
      window.__standin.events.map(([name, detail]) => [
        name.replace(/^morvane_backend_|_changed$/g, ''),
        (detail as { status?: string } | null)?.status ?? detail,
      ]),
    );
    expect(events).toEqual([
      ['startup_status', 'starting'],
      ['runtime_download_progress', 'downloading'],
      ['code_version', '2.4.1'],
      ['startup_issue', null],
      ['startup_status', 'ready'],
      ['runtime_download_progress', null],
      ['startup_status', null],
    ]);
    await page.context().close();
  });

  test('a failed start is classified, stored with its status, and opens the status panel', async () => {
    const page = await openApp();
    await waitForStart(page);
    await settleStart(page, { error: timeoutError });
    await page.locator('#runtime-details-panel').waitFor();
    expect(await storedJson(page, 'morvane_backend_startup_issue')).toMatchObject({
      code: 'BACKEND_START_TIMEOUT',
      severity: 'error',
      title: 'O preparo demorou mais que o esperado',
      details: timeoutError,
      logs: ['Timeout aguardando evento backend-ready no stdout.', 'Logs recentes:', '[stderr] carregando modelo'],
      created_at: '2026-05-01T10:00:00.001Z',
    });
    expect(await storedJson(page, 'morvane_backend_startup_status')).toMatchObject({
      status: 'failed',
      message: 'Nao foi possivel iniciar o backend local.',
    });
    await page.getByText('O preparo demorou mais que o esperado').waitFor();
    expect(await chip(page).getAttribute('aria-expanded')).toBe('true');
    // A failed status is never cleared by a timer.
    await page.clock.runFor(10_000);
    expect(await storedJson(page, 'morvane_backend_startup_status')).toMatchObject({ status: 'failed' });
    await page.screenshot({ path: path.join(shots, 'app-start-failed-1100x720-light.png') });
    await page.context().close();
  });

  test('a "completed" progress record is cleared 2,500 ms later unless a newer one replaced it', async () => {
    const page = await openApp();
    await waitForStart(page);
    await emit(page, { ...downloading, status: 'completed', downloaded_bytes: 100 });
    await page.clock.runFor(2_499);
    expect(await storedJson(page, 'morvane_backend_runtime_download_progress')).toMatchObject({ status: 'completed' });
    await page.clock.runFor(1);
    expect(await stored(page, 'morvane_backend_runtime_download_progress')).toBeNull();

    await emit(page, { ...downloading, status: 'completed', artifact: 'backend_code' });
    await page.clock.runFor(1_000);
    await emit(page, { ...downloading, downloaded_bytes: 20, artifact: 'backend_code' });
    await page.clock.runFor(5_000);
    expect(await storedJson(page, 'morvane_backend_runtime_download_progress')).toMatchObject({
      status: 'downloading',
      downloaded_bytes: 20,
    });
    await page.context().close();
  });

  test.each([
    { outcome: 'fails', settle: { error: 'Falha ao iniciar backend: conexao recusada' } },
    { outcome: 'succeeds', settle: { value: reply } },
  ])(
    'a download record left running when the start $outcome does not read as preparing any more',
    async ({ outcome, settle }) => {
      const page = await openApp();
      await waitForStart(page);
      await emit(page, downloading);
      await settleStart(page, settle);
      await page.clock.runFor(4_000);
      await expect.poll(() => chip(page).textContent()).toBe(' Backend indisponivel');
      const left = await storedJson(page, 'morvane_backend_runtime_download_progress');
      if (outcome === 'fails') {
        expect(left).toEqual({
          ...downloading,
          status: 'error',
          message: 'Falha ao baixar/preparar backend local: Falha ao iniciar backend: conexao recusada',
        });
      } else {
        expect(left).toBeNull();
      }
      // The next start of the app does not begin as "preparing" either.
      await page.reload();
      await waitForStart(page);
      await expect.poll(() => chip(page).textContent()).toBe(' Preparando Morvane');
      await settleStart(page, { value: reply });
      await page.clock.runFor(4_000);
      await expect.poll(() => chip(page).textContent()).toBe(' Backend indisponivel');
      await page.context().close();
    },
  );
});

describe('retry', () => {
  test('two fast presses start the backend once; a failure is shown in every local mode, a success clears the issue', async () => {
    const page = await openApp();
    await waitForStart(page);
    await settleStart(page, { error: timeoutError });
    const retry = page.getByRole('button', { name: 'Tentar novamente' });
    await retry.waitFor();
    await retry.evaluate((button: HTMLButtonElement) => {
      button.click();
      button.click();
    });
    await waitForStart(page);
    expect((await commands(page)).filter((command) => command === 'start_backend')).toHaveLength(2);
    await page.getByRole('button', { name: 'Tentando...' }).waitFor();
    expect(await page.getByRole('button', { name: 'Tentando...' }).isDisabled()).toBe(true);

    await settleStart(page, { error: 'Falha ao iniciar o processo do backend local' });
    const alert = page.getByRole('alert');
    await alert.waitFor();
    const message = 'Falha ao tentar iniciar o backend novamente: Falha ao iniciar o processo do backend local';
    await expect(alert.textContent()).resolves.toBe(message);
    for (const tab of ['Salvar voz clonada', 'Criar voz por descrição', 'Clonar voz (local)']) {
      await page.getByRole('tab', { name: tab }).click();
      await expect.poll(() => page.getByRole('alert').textContent()).toBe(message);
    }
    await expect.poll(() => chip(page).textContent()).toBe(' Backend indisponivel');
    // The earlier issue stays stored.
    expect(await storedJson(page, 'morvane_backend_startup_issue')).toMatchObject({ code: 'BACKEND_START_TIMEOUT' });

    // The status poll asks the new address at once: a backend listens there.
    const backend = await startStandinBackend({}, [session.server.url]);
    await page.getByRole('button', { name: 'Tentar novamente' }).click();
    await expect.poll(() => page.getByRole('alert').count()).toBe(0);
    await waitForStart(page);
    await settleStart(page, { value: { ...reply, port: backend.port, base_url: backend.url } });
    await page.getByText('Nenhum aviso ativo no momento.').waitFor();
    expect(await stored(page, 'morvane_backend_startup_issue')).toBeNull();
    expect(await stored(page, 'morvane_backend_port')).toBe(String(backend.port));
    expect(await page.evaluate(() => window.__MORVANE_BACKEND_PORT__)).toBe(backend.port);
    await chip(page).filter({ hasText: 'Pronto' }).waitFor();
    expect(await page.getByRole('button', { name: 'Tentar novamente' }).count()).toBe(0);
    // The retry leaves the boot's status and code version alone.
    expect(await storedJson(page, 'morvane_backend_startup_status')).toMatchObject({ status: 'failed' });
    expect(await stored(page, 'morvane_backend_code_version')).toBeNull();
    await page.context().close();
    await backend.close();
  });
});

describe('mode tabs', () => {
  test('the keyboard enters on the current tab, and the arrows, Home and End switch modes with wrapping', async () => {
    const page = await openApp({ bridge: { startReply: reply } });
    // The clone tab has tabs of its own.
    const modes = page.getByRole('tablist', { name: 'Recursos do Morvane' });
    const selected = () => modes.locator('[role="tab"][aria-selected="true"]').getAttribute('aria-label');
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await expect.poll(() => modes.locator('[role="tab"][tabindex="0"]').count()).toBe(1);
    await page.getByRole('button', { name: 'Usar tema escuro' }).focus();
    await page.keyboard.press('Tab');
    expect(await focused()).toBe('Texto para voz (local)');

    await page.keyboard.press('ArrowRight');
    await expect
      .poll(async () => [await selected(), await focused()])
      .toEqual(['Clonar voz (local)', 'Clonar voz (local)']);
    await page.keyboard.press('ArrowDown');
    expect(await selected()).toBe('Clonar voz (local)');
    await page.keyboard.press('Home');
    await expect.poll(selected).toBe('Texto para voz (local)');

    await page.keyboard.press('ArrowLeft');
    await waitForCloudPage(page, 'GeminiTTS');
    await page.getByRole('button', { name: 'Voltar ao menu' }).click();
    await expect.poll(selected).toBe('Texto para voz (local)');

    await page.getByRole('tab', { name: 'Salvar voz clonada' }).focus();
    await page.keyboard.press('End');
    await waitForCloudPage(page, 'GeminiTTS');
    await page.getByRole('button', { name: 'Voltar ao menu' }).click();

    await page.getByRole('tab', { name: 'Emotion TTS 2.0' }).click();
    await waitForCloudPage(page, 'Emotion TTS 2.0');
    await page.getByRole('button', { name: 'Menu' }).click();
    await expect.poll(selected).toBe('Texto para voz (local)');
    await page.context().close();
  });
});

describe('persisted state', () => {
  test('typing writes the preferences once, 250 ms after the last key', async () => {
    const page = await openApp({ bridge: { startReply: reply } });
    const writes = () =>
      page.evaluate(() =>
        window.__standin.writes
          .filter(([key]) => key === 'morvane_app_preferences_v1')
          .map(([, value]) => JSON.parse(value)),
      );
    // the first write is timed from the first render, which may come after the load
    await runUntil(page, async () => (await writes()).length > 0, 300);
    expect(await writes()).toEqual([
      {
        version: 1,
        lastMode: 'tts',
        synthesisLang: '',
        modelProfile: 'q8_native',
        speed: 1,
        numStep: 32,
        guidanceScale: 1.5,
        pitchShift: 0,
        voiceFilter: 'todos',
        textDraft: '',
      },
    ]);
    const box = page.getByRole('textbox', { name: 'Texto para gerar' });
    for (const key of 'Olá!') {
      await box.pressSequentially(key);
      await page.clock.runFor(200);
    }
    expect(await writes()).toHaveLength(1);
    await page.clock.runFor(49);
    expect(await writes()).toHaveLength(1);
    await page.clock.runFor(1);
    const after = await writes();
    expect(after).toHaveLength(2);
    expect(after[1]).toMatchObject({ textDraft: 'Olá!' });
    expect(await stored(page, 'morvane_model_profile')).toBe('q8_native');
    expect(await stored(page, 'morvane_generation_settings_level')).toBe('basic');
    await page.context().close();
  });

  test('stored values of the wrong kind are repaired and never break the page', async () => {
    const page = await openApp({
      colorScheme: 'dark',
      stored: {
        theme: 'blue',
        morvane_app_preferences_v1: '{"lastMode":"gemini","speed":"fast","textDraft":7',
        morvane_model_profile: 'turbo',
        morvane_generation_settings_level: 'expert',
        morvane_backend_startup_issue: '{not json',
        morvane_backend_startup_status: '{"status":"sleeping"}',
        morvane_backend_runtime_download_progress: '[1,2]',
        morvane_backend_code_version: '3.0.0',
      },
    });
    // Not JSON: defaults, so the page opens on text to speech.
    await page.getByRole('tab', { name: 'Texto para voz (local)', selected: true }).waitFor();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    expect(await stored(page, 'theme')).toBe('dark');
    // repaired by the page's effects, which may run after the tab is drawn
    await expect.poll(() => stored(page, 'morvane_backend_startup_issue')).toBeNull();
    await expect.poll(() => stored(page, 'morvane_model_profile')).toBe('q8_native');
    await expect.poll(() => stored(page, 'morvane_generation_settings_level')).toBe('basic');
    await expect(page.locator('footer').textContent()).resolves.toBe('Morvane Beta 1.0.3-beta.15·BK3.0.0');
    await page.context().close();
  });

  test('a stored last mode of "gemini" opens the batch page behind the loading screen, and the start runs all the same', async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const context = await session.browser.newContext();
    // The page's code is held back until the loading screen has been seen.
    await context.route(/GeminiBatchPage-.*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    const page = await openApp({ context, stored: { morvane_app_preferences_v1: '{"lastMode":"gemini","speed":3}' } });
    await page.getByRole('status').getByText('Carregando recurso de nuvem...').waitFor();
    release();
    await waitForCloudPage(page, 'GeminiTTS');
    await waitForStart(page);
    await page.getByRole('button', { name: 'Voltar ao menu' }).click();
    await page.getByRole('tab', { name: 'Texto para voz (local)', selected: true }).waitFor();
    await page.context().close();
  });
});

describe('cloud pages', () => {
  test('a page whose code cannot be loaded offers the way back, and loads on a later visit', async () => {
    const page = await openApp({ bridge: { startReply: reply } });
    await page.route(/GeminiBatchPage-.*\.js$/, (route) => route.abort());
    await page.getByRole('tab', { name: 'Voz Gemini (nuvem)' }).click();
    await page.clock.runFor(1_000);
    await page.getByText('Não foi possível carregar este recurso de nuvem.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Voltar para Texto para voz' }).click();
    await page.unroute(/GeminiBatchPage-.*\.js$/);
    await page.getByRole('tab', { name: 'Voz Gemini (nuvem)' }).click();
    await waitForCloudPage(page, 'GeminiTTS');
    await page.context().close();
  });

  test('the theme changed on a cloud page is the frame’s theme on the way back', async () => {
    const page = await openApp({ bridge: { startReply: reply } });
    await page.getByRole('tab', { name: 'Emotion TTS 1.0' }).click();
    await waitForCloudPage(page, 'Emotion TTS — Texto para voz com emoções');
    await page.getByRole('button', { name: 'Usar tema escuro' }).click();
    await page.getByRole('button', { name: 'Voltar ao menu' }).click();
    await page.getByRole('button', { name: 'Usar tema claro' }).waitFor();
    expect(await stored(page, 'theme')).toBe('dark');
    await page.context().close();
  });
});

describe('outside the desktop host', () => {
  test('nothing is started or written, and the records of an earlier run are still shown', async () => {
    const page = await openApp({
      bridge: false,
      stored: {
        morvane_backend_startup_status: JSON.stringify({
          status: 'failed',
          message: 'Nao foi possivel iniciar o backend local.',
          updated_at: '2026-04-01T00:00:00.000Z',
        }),
        morvane_backend_startup_issue: JSON.stringify({
          code: 'BACKEND_SIDECAR_MISSING',
          severity: 'error',
          title: 'Motor local não encontrado',
          message: 'Um componente necessário não foi localizado na instalação.',
        }),
      },
    });
    await page.locator('#runtime-details-panel').getByText('Motor local não encontrado').waitFor();
    await page.clock.runFor(5_000);
    expect(await storedJson(page, 'morvane_backend_startup_status')).toMatchObject({
      updated_at: '2026-04-01T00:00:00.000Z',
    });
    await expect(page.locator('footer').textContent()).resolves.toBe('Morvane Beta 1.0.3-beta.15');
    await page.getByRole('img', { name: 'API não configurada' }).waitFor();

    // The retry is offered and fails at once with the bridge's own error.
    await page.getByRole('button', { name: 'Tentar novamente' }).click();
    await expect(page.getByRole('alert').textContent()).resolves.toMatch(
      /^Falha ao tentar iniciar o backend novamente: .+/,
    );
    await page.context().close();
  });
});

describe('screenshots', () => {
  test.each([
    { width: 1100, height: 720, colorScheme: 'light' as const },
    { width: 1100, height: 720, colorScheme: 'dark' as const },
    { width: 800, height: 600, colorScheme: 'light' as const },
    { width: 800, height: 600, colorScheme: 'dark' as const },
  ])('the frame at $width x $height, $colorScheme', async ({ width, height, colorScheme }) => {
    const page = await openApp({ viewport: { width, height }, colorScheme, bridge: { startReply: reply } });
    await page.getByRole('tab', { name: 'Texto para voz (local)', selected: true }).waitFor();
    const box = page.getByRole('textbox', { name: 'Texto para gerar' });
    await box.fill('Bom dia! Este é um teste de narração local do Morvane.');
    await box.blur();
    await page.clock.runFor(4_000);
    await page.screenshot({ path: path.join(shots, `app-${width}x${height}-${colorScheme}.png`) });
    await page.context().close();
  });
});
