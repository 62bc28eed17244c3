// The whole batch page in Chromium against the Gemini stand-in, on a paused
// clock that the test moves through the pauses between chunks: runs, stop and
// a fresh start, a partial script resumed, one segment made again, and the
// results saved as WAV, MP3 and ZIP.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';

import { routeGeminiToStandin, startGeminiStandin, type GeminiStandin } from '../support/gemini-standin';
import { testPagesInChromium } from '../support/pages-in-chromium';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';

const shots = path.join(buildDir, 'screenshots');
const session = testPagesInChromium();
let standin: GeminiStandin;
vi.setConfig({ testTimeout: 120_000 });

beforeAll(async () => {
  standin = await startGeminiStandin();
});
afterAll(() => standin?.close());
beforeEach(() => standin.reset());

const KEYS = ['AIzaSyBatchKey-um-000000000000000001', 'AIzaSyBatchKey-dois-0000000000000002'];
// Two chunks a script: a hard cut at 4,000 characters, then the rest. Commas
// keep the stand-in's speech short.
const script = (name: string) => ({ name: `${name}.txt`, content: `Roteiro ${name}${','.repeat(4_100)}` });

async function openPage(query = ''): Promise<Page> {
  const page = await session.browser.newPage({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  // No save dialog in this webview: saving is a plain download.
  await page.addInitScript(() => Object.defineProperty(window, 'showSaveFilePicker', { value: undefined }));
  await page.clock.install({ time: new Date('2030-01-01T12:00:00Z') });
  await page.clock.pauseAt(new Date('2030-01-01T12:00:01Z'));
  await routeGeminiToStandin(page, standin);
  await page.goto(`${session.pages.url}/batch-run.html${query}`);
  await page.getByRole('heading', { name: '🚀 Iniciar Processo' }).waitFor();
  return page;
}

async function addScripts(page: Page, files: { name: string; content: string }[]) {
  await page
    .locator('input[type=file]')
    .setInputFiles(files.map(({ name, content }) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(content) })));
  await expect
    .poll(() => page.getByRole('list', { name: 'Roteiros carregados' }).getByRole('listitem').count())
    .toBe(files.length);
}

// the progress panel's line comes before any notice of the results
const status = (page: Page) => page.getByRole('status').first().innerText();
const startButton = (page: Page) => page.getByRole('button', { name: /Iniciar Geração|Gerando\.\.\./ });
const cards = (page: Page) =>
  page
    .getByRole('region', { name: 'Audios gerados' })
    .getByRole('listitem')
    .filter({ has: page.getByText('Etapas recuperáveis') });
const cardNames = (page: Page) =>
  cards(page).evaluateAll((items) => items.map((item) => item.getAttribute('aria-label')));

// The page sets a chunk's status just before it waits between chunks.
async function passPause(page: Page, text: string) {
  await expect.poll(() => status(page), { timeout: 30_000 }).toBe(text);
  await page.clock.runFor(6_000);
}

async function download(page: Page, trigger: () => Promise<void>, dir: string) {
  const [file] = await Promise.all([page.waitForEvent('download'), trigger()]);
  const target = path.join(dir, file.suggestedFilename());
  await file.saveAs(target);
  return target;
}

const probe = (file: string) =>
  JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file]).toString());
const transcripts = async () =>
  (await standin.log())
    .filter((entry) => entry.route === 'interactions')
    .map((entry) => String(entry.body.input).split('TRANSCRIPT:\n')[1]);

describe('the batch page', () => {
  test('keys gate the start; three scripts run to the end after a stop and a fresh start; one player for the results; each result downloads as WAV and all as one ZIP', async () => {
    const page = await openPage();
    const downloads = tempDir('morvane-batch-');
    await addScripts(page, [script('um'), script('dois'), script('tres')]);
    expect(await page.getByRole('note').innerText()).toContain('Configuração necessária');
    expect(await startButton(page).isDisabled()).toBe(true);
    // Keys saved while the page is open count at once.
    await page.evaluate((keys) => window.morvaneBatchRun.saveKeys(keys), KEYS);
    await expect.poll(() => page.getByRole('note').count()).toBe(0);
    expect(await startButton(page).isDisabled()).toBe(false);

    await startButton(page).click();
    await passPause(page, 'Gerando áudio para: um.txt (chunk 1/2)');
    await expect.poll(() => cardNames(page), { timeout: 30_000 }).toEqual(['um.wav']);
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Gerando áudio para: dois.txt (chunk 1/2)');
    await page.getByRole('button', { name: 'Parar' }).click();
    await expect.poll(() => status(page)).toBe('Processo cancelado.');
    await expect.poll(() => startButton(page).innerText()).toBe('Iniciar Geração');
    expect(await cardNames(page)).toEqual(['um.wav']);

    // The stopped run winds down while the new one starts: only the new one writes.
    await standin.clearLog();
    await startButton(page).click();
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Gerando áudio para: um.txt (chunk 1/2)');
    expect(await cardNames(page)).toEqual([]);
    await passPause(page, 'Gerando áudio para: um.txt (chunk 1/2)');
    await passPause(page, 'Gerando áudio para: dois.txt (chunk 1/2)');
    await page.mouse.move(0, 0);
    await page.screenshot({ path: path.join(shots, 'batch-run-queue.png'), fullPage: true, animations: 'disabled' });
    await passPause(page, 'Gerando áudio para: tres.txt (chunk 1/2)');
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Processo concluído!');
    await expect.poll(() => cardNames(page)).toEqual(['um.wav', 'dois.wav', 'tres.wav']);
    await expect
      .poll(() => page.getByRole('progressbar', { name: 'Progresso da geração' }).getAttribute('aria-valuenow'))
      .toBe('100');
    const keys = (await standin.log()).filter((entry) => entry.route === 'interactions').map((entry) => entry.key);
    expect(keys.every((key, i) => KEYS.includes(key!) && (i === 0 || key !== keys[i - 1]))).toBe(true);
    expect((await transcripts()).map((text) => text.slice(0, 16))).toEqual([
      'Roteiro um,,,,,,',
      ',,,,,,,,,,,,,,,,',
      'Roteiro dois,,,,',
      ',,,,,,,,,,,,,,,,',
      'Roteiro tres,,,,',
      ',,,,,,,,,,,,,,,,',
    ]);
    const first = cards(page).first();
    expect(await first.innerText()).toMatch(/Voz Aoede - WAV - \d+:\d\d - 2 etapa\(s\)/);

    // One shared player: another result starts from 0:00 and the first is ready again.
    const second = cards(page).nth(1);
    const third = cards(page).nth(2);
    const shows = (card: typeof first, text: string) => expect.poll(() => card.innerText()).toContain(text);
    await first.getByRole('button', { name: 'Ouvir', exact: true }).click();
    await shows(first, 'Reproduzindo');
    await second.getByRole('button', { name: 'Ouvir', exact: true }).click();
    await shows(second, 'Reproduzindo');
    await shows(first, 'Pronto para ouvir');
    await second.getByRole('button', { name: 'Pausar', exact: true }).click();
    await shows(second, 'Pausado');
    const setSlider = (card: typeof first, name: string, value: number) =>
      card.getByRole('slider', { name }).evaluate((input: HTMLInputElement, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, String(value));
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }, value);
    // Seeking a card that is not active makes it active at that time, without playing.
    await setSlider(third, 'Posicao do audio', 5);
    await shows(third, 'Pausado');
    await shows(third, '0:05');
    await shows(second, 'Pronto para ouvir');
    await setSlider(first, 'Volume do player', 0.35);
    await shows(third, '35%');
    await third.getByRole('button', { name: 'Silenciar' }).click();
    await shows(first, '0%');
    await first.getByRole('button', { name: 'Ativar som' }).click();
    await shows(second, '35%');
    await first.getByRole('button', { name: 'Ouvir etapa 2' }).click();
    await expect.poll(() => first.getByRole('button', { name: 'Pausar etapa 2' }).count()).toBe(1);
    await first.getByRole('button', { name: 'Pausar etapa 2' }).click();
    await expect.poll(() => first.getByRole('button', { name: 'Ouvir etapa 2' }).count()).toBe(1);

    const wav = await download(page, () => first.getByTitle('Baixar WAV').click(), downloads.dir);
    expect(path.basename(wav)).toBe('um.wav');
    const stream = probe(wav).streams[0];
    expect([stream.codec_name, stream.sample_rate, stream.channels]).toEqual(['pcm_s16le', '24000', 1]);
    const zip = await download(page, () => page.getByRole('button', { name: 'Baixar ZIP' }).click(), downloads.dir);
    expect(path.basename(zip)).toBe('geminitts-audios.zip');
    const listing = execFileSync('unzip', ['-l', zip]).toString();
    expect(['um.wav', 'dois.wav', 'tres.wav'].every((name) => listing.includes(name))).toBe(true);
    expect(readFileSync(zip).includes(readFileSync(wav))).toBe(true);

    await page.screenshot({ path: path.join(shots, 'batch-run-results.png'), fullPage: true, animations: 'disabled' });
    await page.close();
    downloads.remove();
  });

  test('as MP3: a chunk that fails leaves a partial result, resumed with that chunk only; one segment made again; refused keys end the run with the API message', async () => {
    const page = await openPage('?theme=dark');
    const downloads = tempDir('morvane-batch-');
    await page.evaluate((keys) => window.morvaneBatchRun.saveKeys(keys), KEYS);
    await addScripts(page, [script('cap1')]);
    await page.getByRole('group', { name: 'Formato' }).getByRole('button', { name: 'MP3' }).click();
    await startButton(page).click();
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Gerando áudio para: cap1.txt (chunk 1/2)');
    await standin.script({
      faults: [{ route: 'interactions', fault: 'http_error', http: 400, message: 'Texto recusado.' }],
    });
    await page.clock.runFor(6_000);
    await expect
      .poll(() => status(page), { timeout: 30_000 })
      .toBe('Alguns roteiros ficaram parciais. Retome-os da etapa indicada sem refazer as anteriores.');
    const card = cards(page).first();
    expect(await card.getAttribute('aria-label')).toBe('cap1.mp3');
    await expect.poll(() => card.innerText()).toContain('1 de 2 etapa(s)');
    await expect.poll(() => card.getByRole('alert').innerText()).toContain('Geração interrompida na etapa 2 de 2.');

    await standin.clearLog();
    await card.getByRole('button', { name: 'Retomar da etapa 2' }).click();
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Geração retomada e áudio final montado.');
    expect((await transcripts()).map((text) => text.slice(0, 4))).toEqual([',,,,']);
    await expect.poll(() => card.getByRole('alert').count()).toBe(0);
    expect(await card.innerText()).toContain('2 etapa(s)');

    // A busy answer, then the retry 6 s later: only segment 1 is asked for again.
    await standin.clearLog();
    await standin.script({ faults: [{ route: 'interactions', fault: 'http_error', http: 503 }] });
    await card.getByRole('button', { name: 'Recriar somente a etapa 1' }).click();
    await passPause(page, 'Recriando etapa 1/2 — nova tentativa 2/2');
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Etapa 1 recriada. O áudio final foi remontado.');
    expect((await transcripts()).map((text) => text.slice(0, 12))).toEqual(['Roteiro cap1', 'Roteiro cap1']);

    const mp3 = await download(page, () => card.getByTitle('Baixar MP3').click(), downloads.dir);
    expect(path.basename(mp3)).toBe('cap1.mp3');
    const { streams, format } = probe(mp3);
    expect([format.format_name, streams[0].sample_rate, streams[0].channels]).toEqual(['mp3', '24000', 1]);

    await standin.script({ invalid_keys: KEYS });
    await startButton(page).click();
    await expect
      .poll(() => status(page), { timeout: 30_000 })
      .toBe('Erro durante o processamento.: API key not valid. Please pass a valid API key.');
    expect(await cardNames(page)).toEqual([]);
    await page.close();
    downloads.remove();
  });

  // A WAV of the page: a 44-byte head, then the samples.
  const wavOf = (file: string) => {
    const bytes = readFileSync(file);
    return {
      rate: bytes.readUInt32LE(24),
      samples: [...new Int16Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + bytes.length))],
    };
  };
  const pcm = (samples: number[]) => Buffer.from(Int16Array.from(samples).buffer).toString('base64');
  const run = async (page: Page) => {
    await startButton(page).click();
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe('Processo concluído!');
  };

  test('audio in several parts is saved whole and in order, and audio of 16 kHz is saved at the page’s rate at its own length', async () => {
    const page = await openPage();
    const downloads = tempDir('morvane-batch-');
    await page.evaluate((keys) => window.morvaneBatchRun.saveKeys(keys), KEYS);
    await addScripts(page, [{ name: 'partes.txt', content: 'Bom dia.' }]);
    const saved = async () =>
      wavOf(await download(page, () => cards(page).first().getByTitle('Baixar WAV').click(), downloads.dir));
    const l16 = 'audio/L16;codec=pcm;rate=24000';

    // interactions: two audio blocks of the model's output
    await standin.script({
      faults: [
        {
          route: 'interactions',
          fault: 'answer',
          http: 200,
          body: {
            status: 'completed',
            outputs: [
              { type: 'audio', mime_type: l16, data: pcm([1, -2, 3]) },
              { type: 'audio', mime_type: l16, data: pcm([4, -5]) },
            ],
          },
        },
      ],
    });
    await run(page);
    expect(await saved()).toEqual({ rate: 24_000, samples: [1, -2, 3, 4, -5] });

    // the fallback's generate content: two inline-data parts of the candidate
    await standin.script({
      faults: [
        { route: 'interactions', fault: 'http_error', http: 404 },
        {
          route: 'generateContent',
          fault: 'answer',
          http: 200,
          body: {
            candidates: [
              {
                finishReason: 'STOP',
                content: {
                  parts: [
                    { inlineData: { mimeType: l16, data: pcm([7, 8]) } },
                    { inlineData: { mimeType: l16, data: pcm([-9, 10, 11]) } },
                  ],
                },
              },
            ],
          },
        },
      ],
    });
    await run(page);
    expect(await saved()).toEqual({ rate: 24_000, samples: [7, 8, -9, 10, 11] });

    // one audio typed three ways, the last part without a rate, a sample split 3 + 1 across the first two
    const bytes = Buffer.from(Int16Array.from([11, -12, 13, 14]).buffer);
    const slice = (from: number, to: number) => bytes.subarray(from, to).toString('base64');
    await standin.script({
      faults: [
        {
          route: 'interactions',
          fault: 'answer',
          http: 200,
          body: {
            status: 'completed',
            outputs: [
              { type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=24000', data: slice(0, 3) },
              { type: 'audio', mime_type: 'audio/L16; codec=pcm; rate=24000', data: slice(3, 4) },
              { type: 'audio', mime_type: 'audio/l16;codec=pcm', data: slice(4, 8) },
            ],
          },
        },
      ],
    });
    await run(page);
    expect(await saved()).toEqual({ rate: 24_000, samples: [11, -12, 13, 14] });

    // one second at 16 kHz, its rate named only by its type
    const second = Array.from({ length: 16_000 }, (_, i) => Math.round(6_000 * Math.sin(i / 10)));
    await standin.script({
      faults: [
        {
          route: 'interactions',
          fault: 'answer',
          http: 200,
          body: {
            status: 'completed',
            outputs: [{ type: 'audio', mime_type: 'audio/L16;codec=pcm;rate=16000', data: pcm(second) }],
          },
        },
      ],
    });
    await run(page);
    const resampled = await saved();
    expect([resampled.rate, resampled.samples.length]).toEqual([24_000, 24_000]);
    expect(await cards(page).first().innerText()).toMatch(/- 0:01 - 1 etapa\(s\)/);
    await page.close();
    downloads.remove();
  });

  test('each partial result shows why it stopped: a time-out, an unfinished answer, an API error; a resume that made no step says why and claims nothing saved', async () => {
    const page = await openPage();
    await page.evaluate((keys) => window.morvaneBatchRun.saveKeys(keys), KEYS);
    await addScripts(page, [script('tempo'), script('andamento'), script('recusa')]);
    // the second chunk of each script, in turn
    const second = 'TRANSCRIPT:\\n,,,,';
    await standin.script({
      faults: [
        { route: 'interactions', fault: 'hang', body_contains: second },
        { route: 'interactions', fault: 'in_progress', body_contains: second },
        {
          route: 'interactions',
          fault: 'http_error',
          http: 400,
          message: 'Texto recusado pela política.',
          body_contains: second,
        },
      ],
    });
    await startButton(page).click();
    await passPause(page, 'Gerando áudio para: tempo.txt (chunk 1/2)');
    await expect
      .poll(async () => (await standin.log()).filter((entry) => entry.fault === 'hang').length, { timeout: 30_000 })
      .toBe(1);
    await page.clock.runFor(120_000);
    await passPause(page, 'Gerando áudio para: andamento.txt (chunk 1/2)');
    await passPause(page, 'Gerando áudio para: recusa.txt (chunk 1/2)');
    await expect
      .poll(() => status(page), { timeout: 30_000 })
      .toBe('Alguns roteiros ficaram parciais. Retome-os da etapa indicada sem refazer as anteriores.');
    const unfinished =
      'O Gemini não confirmou a conclusão deste bloco (status: in_progress); ele não será salvo como concluído.';
    await expect.poll(() => cards(page).getByRole('alert').count()).toBe(3);
    const alerts = await cards(page).getByRole('alert').allInnerTexts();
    for (const [alert, reason] of alerts.map((text, i) => [
      text,
      ['Timeout na requisicao da API (120s).', unfinished, 'Texto recusado pela política.'][i],
    ])) {
      expect(alert).toContain('Geração interrompida na etapa 2 de 2.');
      expect(alert).toContain(reason);
    }

    // resumed, the step is again unfinished: nothing new is saved, and it says why
    await standin.script({
      faults: [{ route: 'interactions', fault: 'in_progress', errors: [{ message: 'ainda gerando' }] }],
    });
    const card = cards(page).nth(1);
    await card.getByRole('button', { name: 'Retomar da etapa 2' }).click();
    const again = `${unfinished} Detalhes: ainda gerando`;
    await expect.poll(() => status(page), { timeout: 30_000 }).toBe(`Não foi possível retomar andamento.wav: ${again}`);
    await expect.poll(() => card.getByRole('alert').innerText()).toContain(again);
    expect(await card.innerText()).toContain('1 de 2 etapa(s)');
    expect(await page.getByText('salvas', { exact: false }).count()).toBe(0);
    await page.close();
  });

  test('the ZIP of results named after hostile scripts holds plain, unique file names that unzip checks and Windows accepts', async () => {
    const page = await openPage();
    const downloads = tempDir('morvane-batch-');
    await page.evaluate((keys) => window.morvaneBatchRun.saveKeys(keys), KEYS);
    const long = 'ç'.repeat(250);
    await addScripts(page, [
      { name: '..\\..\\evil.txt', content: 'Um.' },
      { name: 'evil.txt', content: 'Dois.' },
      { name: '.bashrc.txt', content: 'Três.' },
      { name: 'voz\u202Etxt.exe.txt', content: 'Quatro.' },
      { name: `${long}.txt`, content: 'Cinco.' },
      { name: 'C:evil.txt', content: 'Seis.' },
      { name: 'CON.txt', content: 'Sete.' },
      { name: 'nul.txt', content: 'Oito.' },
      { name: 'a:b*c?d"e<f>g|h.txt', content: 'Nove.' },
      { name: 'Lpt1.tar.txt', content: 'Dez.' },
    ]);
    await run(page);
    const zip = await download(page, () => page.getByRole('button', { name: 'Baixar ZIP' }).click(), downloads.dir);
    execFileSync('unzip', ['-tq', zip]);
    // names as a ZIP reader that honours the archive's UTF-8 flag reads them
    const entries = JSON.parse(
      execFileSync('python3', [
        '-c',
        'import json, sys, zipfile; print(json.dumps(zipfile.ZipFile(sys.argv[1]).namelist()))',
        zip,
      ]).toString(),
    );
    expect(entries).toEqual([
      'evil.wav',
      'evil (2).wav',
      'bashrc.wav',
      'voztxt.exe.wav',
      `${'ç'.repeat(125)}.wav`,
      'C_evil.wav',
      '_.wav',
      '_ (2).wav',
      'a_b_c_d_e_f_g_h.wav',
      '_.tar.wav',
    ]);
    for (const entry of entries) expect(Buffer.byteLength(entry)).toBeLessThanOrEqual(255);
    // unpacked, every file lands in the chosen folder itself
    const target = tempDir('morvane-unzip-');
    execFileSync('unzip', ['-q', zip, '-d', target.dir]);
    const unpacked = execFileSync('find', [target.dir, '-mindepth', '1', '-printf', '%d %y\\n'])
      .toString()
      .split('\n')
      .filter(Boolean);
    expect(unpacked).toEqual(entries.map(() => '1 f'));
    target.remove();
    await page.close();
    downloads.remove();
  });
});
