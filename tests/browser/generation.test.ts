// Local generation in Chromium against the stand-in backend, with the
// page's clock paused: what each request carries (the stand-in's record),
// stopping before and during a request, the answers that fail, a narration
// reviewed and one segment recreated, the audio saved as WAV and MP3 with
// the stand-in's own bytes, and the clearing of local data.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import type { BrowserContext, Page, Route } from 'playwright-core';
import { afterEach, describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';
import { addStandinBridge } from '../support/standin-bridge';
import { startStandinBackend, type StandinBackend } from '../support/standin-backend';

declare global {
  interface Window {
    // what the stubbed save picker was asked and given
    __saves: { options: { suggestedName: string }; base64: string }[];
  }
}

const session = appInChromium();
const shots = path.join(buildDir, 'screenshots');
const T0 = new Date('2026-05-01T10:00:00.000Z');
let backend: StandinBackend | undefined;
let data: ReturnType<typeof tempDir> | undefined;

// Every file the stand-in produced is audio that sox can read.
afterEach(async () => {
  await backend?.close();
  backend = undefined;
  if (data) {
    const outputs = path.join(data.dir, 'outputs');
    for (const name of readdirSync(outputs).filter((file) => !file.startsWith('.'))) {
      expect(execFileSync('sox', ['--i', '-r', path.join(outputs, name)], { encoding: 'utf8' }).trim()).toBe('24000');
    }
    data.remove();
    data = undefined;
  }
});

interface OpenOptions {
  theme?: 'light' | 'dark';
  // a save picker of the page that records what is written through it;
  // without it the page has none, as a webview without a save dialog
  picker?: boolean;
}

// A fresh profile, the stand-in backend with the scenario, the host's
// bridge answering the start with it, the clock paused, and the polls run
// until the voices arrive (a busy machine may start the page after the
// first stretch of the clock).
async function openApp(scenario: object, { theme = 'light', picker = false }: OpenOptions = {}): Promise<Page> {
  data = tempDir('morvane-standin-data-');
  backend = await startStandinBackend(scenario, [session.server.url], { STANDIN_DATA_DIR: data.dir });
  const context = await session.browser.newContext({
    viewport: { width: 1100, height: 900 },
    colorScheme: theme,
    reducedMotion: 'reduce',
    acceptDownloads: true,
  });
  const page = await context.newPage();
  await page.clock.install({ time: T0 });
  await page.clock.pauseAt(new Date(T0.getTime() + 60_000));
  await page.addInitScript(
    (values) => {
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    },
    { theme },
  );
  await page.addInitScript(picker ? installSavePicker : () => delete window.showSaveFilePicker);
  await addStandinBridge(page, {
    startReply: { port: backend.port, base_url: backend.url, source: 'custom_env', backend_code_version: null },
  });
  await page.goto(`${session.server.url}/`);
  const firstVoice = page
    .getByRole('region', { name: 'Texto para voz' })
    .getByRole('button', { name: 'Ana Clara', exact: true });
  await expect
    .poll(
      async () => {
        await page.clock.runFor(5000);
        return firstVoice.isVisible();
      },
      { timeout: 60_000 },
    )
    .toBe(true);
  return page;
}

// The page's save picker, stubbed: each save is kept as its options and
// the bytes written, in Base64.
function installSavePicker() {
  const saves: Window['__saves'] = [];
  window.__saves = saves;
  window.showSaveFilePicker = async (options) => ({
    createWritable: async () => {
      const parts: Blob[] = [];
      return {
        write: async (data: Blob) => void parts.push(data),
        close: async () => {
          const bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
          let binary = '';
          for (const byte of bytes) binary += String.fromCharCode(byte);
          saves.push({ options, base64: btoa(binary) });
        },
      };
    },
  });
}

const panel = (page: Page) => page.getByRole('region', { name: 'Iniciar Processo' });
const mainButton = (page: Page) => panel(page).getByRole('button').first();
const stopButton = (page: Page) => panel(page).getByRole('button', { name: 'Parar' });
const textBox = (page: Page) => page.getByRole('textbox', { name: 'Texto para gerar' });
const review = (page: Page) => page.getByRole('region', { name: 'Trechos da narração' });
const player = (page: Page) => panel(page).locator('audio').first();
const alert = (page: Page) => page.getByRole('alert');
const timeLabel = (page: Page) => panel(page).locator('p[aria-live]').first();
const outputFile = (name: string) => readFileSync(path.join(data!.dir, 'outputs', name));
const bodies = (pathname: string) => backend!.bodies().filter((body) => body.path === pathname);
const requests = (method: string, pathname: string) =>
  backend!.requests().filter((request) => request.method === method && request.path === pathname);
const cancels = () =>
  backend!.requests().filter((request) => request.method === 'POST' && request.path.startsWith('/generate/cancel/'));

async function generate(page: Page, text: string) {
  await textBox(page).fill(text);
  await mainButton(page).click();
}

// Waits for the run to end: the main button is back and can be pressed (while
// the readiness check runs it keeps its name, disabled).
const idle = (page: Page) => panel(page).getByRole('button', { name: 'Iniciar Geração', disabled: false }).waitFor();

async function generated(page: Page, text: string, file: string) {
  await generate(page, text);
  await idle(page);
  await expect.poll(() => player(page).getAttribute('src')).toBe(`${backend!.url}/outputs/${file}`);
}

describe('a generation', () => {
  test('one per double click, with the body as the backend reads it, and the audio in the player', async () => {
    const page = await openApp({});
    await textBox(page).fill(' Olá, este é um teste do Morvane. ');
    await mainButton(page).dblclick();
    await panel(page).getByRole('heading', { name: 'Áudio Gerado!' }).waitFor();
    await idle(page);
    expect(bodies('/generate/preset')).toHaveLength(1);
    const body = JSON.parse(bodies('/generate/preset')[0].json!);
    expect(Object.keys(body)).toEqual([
      'text',
      'voice_name',
      'speed',
      'num_step',
      'guidance_scale',
      'audio_chunk_duration',
      'audio_chunk_threshold',
      'pitch_shift',
      'model_profile',
      'lang',
      'ggml_backend',
    ]);
    expect(body).toEqual({
      text: ' Olá, este é um teste do Morvane. ',
      voice_name: 'Ana Clara',
      speed: 1.5,
      num_step: 32,
      guidance_scale: 1.5,
      audio_chunk_duration: 12,
      audio_chunk_threshold: 18,
      pitch_shift: 0,
      model_profile: 'q8_native',
      lang: '',
      ggml_backend: '',
    });
    const [request] = requests('POST', '/generate/preset');
    expect(request.headers['x-morvane-generation-id']).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(request.headers['x-morvane-narration-segments']).toBe('1');
    // The readiness check came first, and asked for no load.
    expect(backend!.requests().filter((entry) => entry.path === '/model/load')).toEqual([]);
    const duration = await player(page).evaluate(
      (audio: HTMLAudioElement) =>
        new Promise<number>((resolve) =>
          audio.readyState >= 1
            ? resolve(audio.duration)
            : audio.addEventListener('loadedmetadata', () => resolve(audio.duration)),
        ),
    );
    expect(duration).toBeGreaterThan(1);
    await expect.poll(() => timeLabel(page).textContent()).toBe('Último tempo: 0.00s');
    await page.context().close();
  });

  test('the timer ticks on the page’s clock, and a stop the backend does not honour brings the new audio', async () => {
    const page = await openApp({ generation: { answers: [{ wait_for_cancel: true, honour_cancel: false }] } });
    await generate(page, 'Uma frase só.');
    await expect.poll(() => bodies('/generate/preset').length).toBe(1);
    await expect.poll(() => mainButton(page).textContent()).toBe('Gerando Áudio…');
    await panel(page).getByText('Preparando geracao e carregando modelo, aguarde...').waitFor();
    await page.clock.runFor(1250);
    // drawn after the timer's tick, which the clock's run only fires
    await expect.poll(() => timeLabel(page).textContent()).toBe('Gerando: 1.20s');
    // The cancellation is held on its way, so that the stopping state can
    // be seen before the backend finishes.
    const held: Route[] = [];
    await page.route(`${backend!.url}/generate/cancel/*`, (route) => void held.push(route));
    await stopButton(page).click();
    await expect.poll(() => held.length).toBe(1);
    await panel(page).getByRole('button', { name: 'Cancelando…' }).waitFor();
    await expect(panel(page).getByRole('button', { name: 'Cancelando…' }).isDisabled()).resolves.toBe(true);
    await panel(page).getByText('Cancelamento solicitado. Aguardando a interrupção terminar com segurança…').waitFor();
    await held[0].continue();
    await idle(page);
    const id = requests('POST', '/generate/preset')[0].headers['x-morvane-generation-id'];
    expect(cancels().map((request) => request.path)).toEqual([`/generate/cancel/${id}`]);
    await panel(page)
      .getByText('A geração foi concluída antes do cancelamento. O novo áudio está disponível.')
      .waitFor();
    await expect.poll(() => timeLabel(page).textContent()).toBe('Último tempo: 1.25s');
    await expect.poll(() => player(page).getAttribute('src')).toBe(`${backend!.url}/outputs/temp_1.wav`);
    await page.context().close();
  });
});

describe('stopping', () => {
  test('during the readiness check: the cancellation goes out, no generation does, and the previous audio stays', async () => {
    const page = await openApp({});
    await generated(page, 'Primeira geração.', 'temp_1.wav');
    const held: Route[] = [];
    await page.route(`${backend!.url}/model/status`, (route) => void held.push(route));
    await generate(page, 'Segunda geração.');
    await expect.poll(() => held.length).toBe(1);
    await stopButton(page).click();
    await expect.poll(() => cancels().length).toBe(1);
    await held[0].continue();
    await idle(page);
    await panel(page).getByText('Geração cancelada. O áudio anterior foi preservado.').waitFor();
    expect(bodies('/generate/preset')).toHaveLength(1);
    await expect(player(page).getAttribute('src')).resolves.toBe(`${backend!.url}/outputs/temp_1.wav`);
    await expect(alert(page).count()).resolves.toBe(0);
    await page.context().close();
  });

  test('during the request, when the backend stops: its message, and the previous audio stays', async () => {
    const page = await openApp({ generation: { answers: [{}, { wait_for_cancel: true }] } });
    await generated(page, 'Primeira geração.', 'temp_1.wav');
    await generate(page, 'Segunda geração.');
    await expect.poll(() => bodies('/generate/preset').length).toBe(2);
    await stopButton(page).click();
    await idle(page);
    await expect.poll(() => alert(page).textContent()).toBe('Geração cancelada.');
    await panel(page).getByText('Geração interrompida. O áudio anterior foi preservado.').waitFor();
    await expect(player(page).getAttribute('src')).resolves.toBe(`${backend!.url}/outputs/temp_1.wav`);
    // A failed run keeps the last time.
    await expect.poll(() => timeLabel(page).textContent()).toBe('Último tempo: 0.00s');
    await page.context().close();
  });
});

describe('bad answers and bad input', () => {
  test('each gets its message in the alert, and the previous audio stays', async () => {
    const page = await openApp({
      generation: {
        answers: [
          {},
          { status: 500, raw_body: '<html>falhou</html>' },
          { narration: 'blank_segment' },
          { file: '../../escape.wav' },
        ],
      },
    });
    await generate(page, '   ');
    await expect.poll(() => alert(page).textContent()).toBe('Por favor, insira o texto para geração.');
    expect(bodies('/generate/preset')).toEqual([]);
    await generated(page, 'Uma frase.', 'temp_1.wav');
    // A file that climbs out of the backend's folder is no file: a single
    // sentence, so that the reply carries no narration.
    const cases = [
      ['Uma frase. Outra frase.', 'Erro desconhecido'],
      ['Uma frase. Outra frase.', 'O backend retornou uma narração inválida.'],
      ['Uma frase só.', 'O backend não retornou o arquivo de áudio gerado.'],
    ];
    for (const [text, message] of cases) {
      await generate(page, text);
      await idle(page);
      await expect.poll(() => alert(page).textContent()).toBe(message);
      await expect(player(page).getAttribute('src')).resolves.toBe(`${backend!.url}/outputs/temp_1.wav`);
      await expect(review(page).count()).resolves.toBe(0);
    }
    await alert(page).getByRole('button', { name: 'Fechar aviso de erro' }).click();
    await expect.poll(() => alert(page).count()).toBe(0);
    // Nothing was deleted: the shown audio is still the first one.
    expect(backend!.requests().filter((request) => request.method === 'DELETE')).toEqual([]);
    await page.context().close();
  });
});

describe('a narration', () => {
  test('two segments reviewed, one edited and recreated, the recovery after a dropped answer; screenshots light and dark', async () => {
    const page = await openApp({ generation: { recreations: [{}, { drop_after_apply: true }] } });
    await generate(page, 'Primeira frase do teste. Segunda frase do teste.');
    await review(page).waitFor();
    await idle(page);
    await review(page).getByText('2 trechos prontos para revisão.').waitFor();
    await expect(review(page).getByText('2 trechos', { exact: true }).count()).resolves.toBe(1);
    const box = (n: number) => review(page).getByRole('textbox', { name: `Texto do trecho ${n}` });
    const recreate = (n: number) =>
      review(page)
        .getByRole('listitem')
        .nth(n - 1)
        .getByRole('button');
    const segmentAudio = (n: number) =>
      review(page)
        .getByRole('listitem')
        .nth(n - 1)
        .locator('audio')
        .getAttribute('src');
    await expect(box(2).inputValue()).resolves.toBe('Segunda frase do teste.');
    await expect(recreate(2).isDisabled()).resolves.toBe(true);
    const wholeBefore = await player(page).getAttribute('src');
    const secondBefore = await segmentAudio(2);
    await page.screenshot({ path: path.join(shots, 'generation-narration-light.png'), fullPage: true });

    await box(2).fill('  Segunda frase corrigida.  ');
    await recreate(2).click();
    await review(page).getByText('Trecho 2 atualizado. A narração completa foi remontada.').waitFor();
    expect(bodies('/generate/narration/narracao-1/segments/1').map((body) => body.json)).toEqual([
      '{"text":"Segunda frase corrigida."}',
    ]);
    const [recreation] = requests('POST', '/generate/narration/narracao-1/segments/1');
    expect(recreation.headers['x-morvane-generation-id']).toBeTruthy();
    expect(recreation.headers['x-morvane-narration-segments']).toBeUndefined();
    await expect.poll(() => box(2).inputValue()).toBe('Segunda frase corrigida.');
    await expect.poll(() => segmentAudio(2)).not.toBe(secondBefore);
    await expect.poll(() => player(page).getAttribute('src')).not.toBe(wholeBefore);

    // The second answer is lost after the backend applied the change.
    const wholeAfterFirst = await player(page).getAttribute('src');
    await box(1).fill('Primeira frase refeita.');
    await recreate(1).click();
    await review(page)
      .getByText('A recriação foi concluída. Recuperamos a narração atualizada após uma falha na resposta.')
      .waitFor();
    expect(requests('GET', '/generate/narration/narracao-1')).toHaveLength(1);
    await expect.poll(() => box(1).inputValue()).toBe('Primeira frase refeita.');
    await expect.poll(() => player(page).getAttribute('src')).not.toBe(wholeAfterFirst);
    await expect(alert(page).count()).resolves.toBe(0);

    await page.getByRole('button', { name: 'Usar tema escuro' }).click();
    await page.clock.runFor(20);
    await page.screenshot({ path: path.join(shots, 'generation-narration-dark.png'), fullPage: true });

    // A new result of another kind lets the narration go on the backend.
    await generate(page, 'Uma frase só.');
    await idle(page);
    await expect.poll(() => review(page).count()).toBe(0);
    await expect.poll(() => player(page).getAttribute('src')).toMatch(/\/outputs\/temp_\d+\.wav$/);
    await expect.poll(() => requests('DELETE', '/generate/narration/narracao-1').length).toBe(1);
    await page.context().close();
  });
});

describe('saving', () => {
  test('WAV and MP3 through the save picker carry the stand-in’s exact bytes', async () => {
    const page = await openApp({}, { picker: true });
    await generated(page, 'Olá, salve este áudio.', 'temp_1.wav');
    const saves = () => page.evaluate(() => window.__saves);
    await panel(page).getByRole('button', { name: '⬇ Baixar WAV' }).click();
    await expect.poll(async () => (await saves()).length).toBe(1);
    await panel(page).getByRole('button', { name: '⬇ Baixar MP3' }).click();
    await expect.poll(async () => (await saves()).length).toBe(2);
    const [wav, mp3] = await saves();
    expect(wav.options).toEqual({
      suggestedName: 'morvane_output.wav',
      excludeAcceptAllOption: false,
      types: [{ description: 'Audio WAV', accept: { 'audio/wav': ['.wav'] } }],
    });
    expect(mp3.options.suggestedName).toBe('morvane_output.mp3');
    expect(Buffer.from(wav.base64, 'base64').equals(outputFile('temp_1.wav'))).toBe(true);
    const expectedMp3 = Buffer.from(
      await (await fetch(`${backend!.url}/download/mp3?file=outputs%2Ftemp_1.wav`)).arrayBuffer(),
    );
    expect(Buffer.from(mp3.base64, 'base64').equals(expectedMp3)).toBe(true);
    const saved = path.join(data!.dir, 'salvo.mp3');
    writeFileSync(saved, Buffer.from(mp3.base64, 'base64'));
    expect(execFileSync('sox', ['--i', saved], { encoding: 'utf8' })).toMatch(
      /Channels\s+: 1[\s\S]*Sample Rate\s+: 24000/,
    );
    expect(requests('GET', '/download/wav').map((request) => request.query)).toEqual([{ file: 'outputs/temp_1.wav' }]);
    expect(requests('GET', '/download/mp3').map((request) => request.query)).toEqual([
      { file: 'outputs/temp_1.wav' },
      { file: 'outputs/temp_1.wav' },
    ]);
    await page.context().close();
  });

  test('without a picker the file arrives through the browser’s download under the suggested name', async () => {
    const page = await openApp({});
    await generated(page, 'Olá, baixe este áudio.', 'temp_1.wav');
    const folder = path.join(data!.dir, 'baixados');
    mkdirSync(folder);
    for (const format of ['wav', 'mp3'] as const) {
      const [download] = await Promise.all([
        waitForAnyDownload(page.context()),
        panel(page)
          .getByRole('button', { name: `⬇ Baixar ${format.toUpperCase()}` })
          .click(),
      ]);
      expect(download.suggestedFilename()).toBe(`morvane_output.${format}`);
      const target = path.join(folder, download.suggestedFilename());
      await download.saveAs(target);
      if (format === 'wav') expect(readFileSync(target).equals(outputFile('temp_1.wav'))).toBe(true);
      expect(execFileSync('sox', ['--i', '-r', target], { encoding: 'utf8' }).trim()).toBe('24000');
    }
    await page.context().close();
  });

  test('a backend answer of 404 still leads to the direct link of the download', async () => {
    const page = await openApp({ download: { fail_first: 1, status: 404 } }, { picker: true });
    await generated(page, 'Olá de novo.', 'temp_1.wav');
    const download = waitForAnyDownload(page.context());
    await panel(page).getByRole('button', { name: '⬇ Baixar WAV' }).click();
    const target = path.join(data!.dir, 'direto.wav');
    await (await download).saveAs(target);
    expect(readFileSync(target).equals(outputFile('temp_1.wav'))).toBe(true);
    expect(requests('GET', '/download/wav')).toHaveLength(2);
    await expect(page.evaluate(() => window.__saves.length)).resolves.toBe(0);
    await expect(alert(page).count()).resolves.toBe(0);
    await page.context().close();
  });
});

// A download of the page itself or of a page it opened.
function waitForAnyDownload(context: BrowserContext) {
  return new Promise<import('playwright-core').Download>((resolve) => {
    const watch = (page: Page) => page.once('download', resolve);
    context.pages().forEach(watch);
    context.on('page', watch);
  });
}

describe('the clearing of local data', () => {
  test('refuses while a generation runs, then deletes the narration and the shown audio on the backend', async () => {
    const page = await openApp({ generation: { answers: [{ wait_for_cancel: true, honour_cancel: false }] } });
    await generate(page, 'Primeira frase. Segunda frase.');
    await expect.poll(() => bodies('/generate/preset').length).toBe(1);
    const chip = page.locator('header button[aria-controls="runtime-details-panel"]');
    await chip.click();
    const clear = page.locator('#runtime-details-panel').getByRole('button', { name: 'Limpar dados locais' });
    await clear.click();
    await expect
      .poll(() => alert(page).textContent())
      .toBe('Aguarde a geração ou o cancelamento terminar antes de limpar os dados locais.');
    await stopButton(page).click();
    await review(page).waitFor();
    await idle(page);
    const whole = (await player(page).getAttribute('src'))!.split('/outputs/')[1];
    page.once('dialog', (dialog) => void dialog.accept());
    await clear.click();
    await expect.poll(() => panel(page).locator('audio').count()).toBe(0);
    await expect
      .poll(() =>
        backend!
          .requests()
          .filter((request) => request.method === 'DELETE')
          .map((request) => request.path)
          .sort(),
      )
      .toEqual(['/generate/narration/narracao-1', `/outputs/${whole}`].sort());
    await expect.poll(() => textBox(page).inputValue()).toBe('');
    await page.context().close();
  });
});
