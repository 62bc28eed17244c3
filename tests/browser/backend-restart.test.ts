// The local modes in Chromium when the backend goes away: killed while a
// generation or a segment recreation runs, the page says so in Portuguese
// and keeps the previous audio; started again on another port through the
// page's retry, every kept audio (the generation, its segments, the clone
// test and the voice-design preview) plays from the new address when the
// stand-ins share one data folder, as a restarted backend keeps its files,
// and says it is gone when the new one has a folder of its own.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { tempDir } from '../support/process';
import { fixture, referenceFixtures } from '../support/reference-fixtures';
import { addStandinBridge } from '../support/standin-bridge';
import { startStandinBackend, type StandinBackend } from '../support/standin-backend';

beforeAll(() => referenceFixtures(), 300_000);
const session = appInChromium();
const T0 = new Date('2026-05-01T10:00:00.000Z');
const backends: StandinBackend[] = [];
let data: ReturnType<typeof tempDir> | undefined;

let emptyData: ReturnType<typeof tempDir> | undefined;

afterEach(async () => {
  for (const backend of backends.splice(0)) await backend.close();
  for (const folder of [data, emptyData]) folder?.remove();
  data = emptyData = undefined;
});

// A stand-in on the shared data folder, or on a folder of its own; the last
// one started is the live one.
async function startBackend(scenario: object, dataDir = data!.dir): Promise<StandinBackend> {
  const backend = await startStandinBackend(scenario, [session.server.url], { STANDIN_DATA_DIR: dataDir });
  backends.push(backend);
  return backend;
}

async function stopBackend(backend: StandinBackend): Promise<void> {
  backends.splice(backends.indexOf(backend), 1);
  await backend.close();
}

const replyOf = (backend: StandinBackend) => ({
  port: backend.port,
  base_url: backend.url,
  source: 'custom_env',
  backend_code_version: null,
});
const settleStart = (page: Page, backend: StandinBackend) =>
  page.evaluate((value) => window.__standin.settleStart({ value }), replyOf(backend));
const waitForStart = (page: Page) => page.waitForFunction(() => window.__standin.pendingStarts() === 1);

// A fresh profile with the clock paused, the host's start answered with the
// stand-in, and the polls run until the voices arrive.
async function openApp(backend: StandinBackend): Promise<Page> {
  const context = await session.browser.newContext({
    viewport: { width: 1100, height: 900 },
    reducedMotion: 'reduce',
    locale: 'pt-BR',
    acceptDownloads: true,
  });
  const page = await context.newPage();
  // no save picker: a download arrives through the browser's own download
  await page.addInitScript(() => delete window.showSaveFilePicker);
  await page.clock.install({ time: T0 });
  await page.clock.pauseAt(new Date(T0.getTime() + 60_000));
  await addStandinBridge(page);
  await page.goto(`${session.server.url}/`);
  await waitForStart(page);
  await settleStart(page, backend);
  await expect
    .poll(
      async () => {
        await page.clock.runFor(5000);
        return page
          .getByRole('region', { name: 'Texto para voz' })
          .getByRole('button', { name: 'Ana Clara', exact: true })
          .isVisible();
      },
      { timeout: 60_000 },
    )
    .toBe(true);
  return page;
}

// The backend has gone: the status poll finds it out, and the stage's
// action starts it again, answered with the new one.
async function restartThroughRetry(page: Page, next: StandinBackend) {
  const retry = page.getByRole('button', { name: 'Tentar esta etapa' });
  await expect
    .poll(
      async () => {
        await page.clock.runFor(5000);
        return retry.isVisible();
      },
      { timeout: 30_000 },
    )
    .toBe(true);
  await retry.click();
  await waitForStart(page);
  await settleStart(page, next);
  await expect
    .poll(
      async () => {
        await page.clock.runFor(1000);
        return (await page.locator('header button[aria-controls="runtime-details-panel"]').textContent())?.trim();
      },
      { timeout: 30_000 },
    )
    .toBe('Pronto');
}

const tab = (page: Page, name: string) => page.getByRole('tab', { name, exact: true }).click();
const generationPanel = (page: Page) => page.getByRole('region', { name: 'Iniciar Processo' });
const mainPlayer = (page: Page) => generationPanel(page).locator('audio').first();
const review = (page: Page) => page.getByRole('region', { name: 'Trechos da narração' });
const segmentPlayers = (page: Page) => review(page).getByRole('listitem').locator('audio');
const idle = (page: Page) => generationPanel(page).getByRole('button', { name: 'Iniciar Geração' }).waitFor();
const GONE = 'Este áudio não está mais disponível no motor local. Gere novamente para ouvir ou baixar.';

async function generate(page: Page, text: string) {
  await page.getByRole('textbox', { name: 'Texto para gerar' }).fill(text);
  await generationPanel(page).getByRole('button', { name: 'Iniciar Geração' }).click();
}

// The player's source is on the given backend, and it loads and plays.
async function playsFrom(player: Locator, backend: StandinBackend) {
  await expect.poll(() => player.getAttribute('src')).toMatch(new RegExp(`^${backend.url}/`));
  await expect
    .poll(() => player.evaluate((audio: HTMLAudioElement) => [audio.readyState >= 1, audio.error === null]), {
      timeout: 20_000,
    })
    .toEqual([true, true]);
  expect(
    await player.evaluate(
      async (audio: HTMLAudioElement) => (await audio.play(), [audio.paused, audio.duration > 0.3]),
    ),
  ).toEqual([false, true]);
  await expect
    .poll(() => player.evaluate((audio: HTMLAudioElement) => audio.currentTime), { timeout: 20_000 })
    .toBeGreaterThan(0);
  await player.evaluate((audio: HTMLAudioElement) => audio.pause());
}

const NARRATION = 'Primeira frase do teste. Segunda frase do teste.';
const savePanel = (page: Page) => page.getByRole('region', { name: 'Salvar voz clonada' });
const designPanel = (page: Page) => page.getByRole('region', { name: 'Criar voz por descrição' });
const cloneTest = (page: Page) => savePanel(page).locator('audio[aria-label="Prévia do teste"]');
const designPreview = (page: Page) => designPanel(page).locator('audio[aria-label="Prévia da voz criada"]');

// A narration, a clone test and a design preview, all from the backend.
async function keepAudioOf(page: Page, backend: StandinBackend) {
  await generate(page, NARRATION);
  await review(page).getByText('2 trechos prontos para revisão.').waitFor();
  await idle(page);

  await tab(page, 'Salvar voz clonada');
  await page.locator('#template-reference-audio').setInputFiles(fixture('speech-3.1.wav'));
  await savePanel(page).getByText('3.1s · Amostra pronta para uso', { exact: true }).waitFor();
  await savePanel(page)
    .getByRole('textbox', { name: 'Testar com texto', exact: true })
    .fill('Olá, esta é a voz testada.');
  await savePanel(page).getByRole('button', { name: 'Testar Voz' }).click();
  await cloneTest(page).waitFor();

  await tab(page, 'Criar voz por descrição');
  await designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).fill('Aurora');
  await designPanel(page).getByRole('button', { name: 'Criar voz por descrição' }).click();
  await designPanel(page).getByText('Audio-base pronto para salvar em Minhas Vozes.').waitFor();
  await expect.poll(() => designPreview(page).getAttribute('src')).toMatch(new RegExp(`^${backend.url}/outputs/`));
}

describe('a backend that comes back on another port', () => {
  test('the kept generation, each segment, the clone test and the design preview play from the new address', async () => {
    data = tempDir('morvane-standin-data-');
    const first = await startBackend({});
    const page = await openApp(first);
    await keepAudioOf(page, first);

    await stopBackend(first);
    const second = await startBackend({});
    expect(second.port).not.toBe(first.port);
    await restartThroughRetry(page, second);

    await playsFrom(designPreview(page), second);
    await tab(page, 'Salvar voz clonada');
    await playsFrom(cloneTest(page), second);
    await tab(page, 'Texto para voz (local)');
    await playsFrom(mainPlayer(page), second);
    await expect.poll(() => segmentPlayers(page).count()).toBe(2);
    for (const player of await segmentPlayers(page).all()) await playsFrom(player, second);
    await expect(page.getByText(GONE).count()).resolves.toBe(0);

    // and is saved through the new backend with the bytes it keeps
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      generationPanel(page).getByRole('button', { name: '⬇ Baixar WAV' }).click(),
    ]);
    const saved = path.join(data!.dir, 'baixado.wav');
    await download.saveAs(saved);
    const whole = new URL((await mainPlayer(page).getAttribute('src'))!).pathname;
    expect(readFileSync(saved).equals(readFileSync(path.join(data!.dir, whole)))).toBe(true);
    expect(
      second
        .requests()
        .filter((request) => request.path === '/download/wav')
        .map((request) => request.query.file),
    ).toEqual([whole.slice(1)]);
    await page.context().close();
  });
});

describe('a backend that comes back without the kept files', () => {
  test('each kept audio says it is gone, offers no player or download, and the texts stay', async () => {
    data = tempDir('morvane-standin-data-');
    emptyData = tempDir('morvane-standin-empty-');
    const first = await startBackend({});
    const page = await openApp(first);
    await keepAudioOf(page, first);

    await stopBackend(first);
    const second = await startBackend({}, emptyData.dir);
    await restartThroughRetry(page, second);

    await designPanel(page).getByText(GONE).waitFor();
    await expect.poll(() => designPreview(page).count()).toBe(0);
    await tab(page, 'Salvar voz clonada');
    await savePanel(page).getByText(GONE).waitFor();
    await expect.poll(() => cloneTest(page).count()).toBe(0);
    for (const format of ['⬇ WAV', '⬇ MP3'])
      await expect.poll(() => savePanel(page).getByRole('button', { name: format }).isDisabled()).toBe(true);

    await tab(page, 'Texto para voz (local)');
    const result = generationPanel(page);
    await expect.poll(() => result.getByRole('alert').allTextContents()).toEqual([GONE]);
    await expect.poll(() => result.locator('audio').count()).toBe(0);
    for (const format of ['⬇ Baixar WAV', '⬇ Baixar MP3'])
      await expect.poll(() => result.getByRole('button', { name: format }).isDisabled()).toBe(true);
    await expect(page.getByRole('textbox', { name: 'Texto para gerar' }).inputValue()).resolves.toBe(NARRATION);
    await expect(
      Promise.all(
        [1, 2].map((n) =>
          review(page)
            .getByRole('textbox', { name: `Texto do trecho ${n}` })
            .inputValue(),
        ),
      ),
    ).resolves.toEqual(['Primeira frase do teste.', 'Segunda frase do teste.']);
    // the new backend was asked, never for a download
    expect(second.requests().some((request) => request.path.startsWith('/outputs/'))).toBe(true);
    expect(second.requests().filter((request) => request.path.startsWith('/download/'))).toEqual([]);

    // and a new narration, under the names the gone files had, plays as ever
    await generate(page, 'Uma frase nova. Outra frase nova.');
    await expect
      .poll(() => review(page).getByRole('textbox', { name: 'Texto do trecho 1' }).inputValue())
      .toBe('Uma frase nova.');
    await idle(page);
    await playsFrom(mainPlayer(page), second);
    for (const player of await segmentPlayers(page).all()) await playsFrom(player, second);
    await expect(page.getByText(GONE).count()).resolves.toBe(0);
    await page.context().close();
  });
});

describe('a backend killed while it works', () => {
  test('mid-recreation and mid-generation: Portuguese messages, and the previous audio and narration stay', async () => {
    data = tempDir('morvane-standin-data-');
    const held = { delay_ms: 60_000 };
    const first = await startBackend({ generation: { recreations: [held] } });
    const page = await openApp(first);
    await generate(page, 'Primeira frase do teste. Segunda frase do teste.');
    await review(page).getByText('2 trechos prontos para revisão.').waitFor();
    await idle(page);
    const sources = () =>
      Promise.all(
        [mainPlayer(page), ...[0, 1].map((n) => segmentPlayers(page).nth(n))].map((player) =>
          player.getAttribute('src'),
        ),
      );
    const kept = (await sources()).map((src) => new URL(src!).pathname);

    await review(page).getByRole('textbox', { name: 'Texto do trecho 2' }).fill('Segunda frase refeita.');
    await review(page).getByRole('button', { name: 'Recriar trecho' }).nth(1).click();
    await expect
      .poll(() => first.bodies().some((body) => body.path === '/generate/narration/narracao-1/segments/1'))
      .toBe(true);
    await stopBackend(first);
    await review(page)
      .getByText(
        'A conexão com o backend local foi interrompida durante a recriação do trecho. Não foi possível confirmar o resultado. Aguarde a conexão com o motor local antes de tentar novamente.',
        { exact: true },
      )
      .waitFor();
    expect((await sources()).map((src) => new URL(src!).pathname)).toEqual(kept);
    await expect(review(page).getByRole('textbox', { name: 'Texto do trecho 2' }).inputValue()).resolves.toBe(
      'Segunda frase refeita.',
    );

    const second = await startBackend({ generation: { answers: [held] } });
    await restartThroughRetry(page, second);
    await generate(page, 'Uma frase só.');
    await expect.poll(() => second.bodies().some((body) => body.path === '/generate/preset')).toBe(true);
    await stopBackend(second);
    await idle(page);
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe(
        'A conexão com o backend local foi interrompida durante a geração. Aguarde ele ficar pronto e tente novamente.',
      );
    expect((await sources()).map((src) => new URL(src!).pathname)).toEqual(kept);
    await expect(page.getByText(/Failed to fetch|Load failed/).count()).resolves.toBe(0);
    await page.context().close();
  });
});
