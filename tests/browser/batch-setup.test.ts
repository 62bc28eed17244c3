import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { testPagesInChromium } from '../support/pages-in-chromium';
import { buildDir } from '../support/paths';

declare global {
  interface Window {
    // every preview player the page started
    players: HTMLMediaElement[];
  }
}

const shots = path.join(buildDir, 'screenshots');
const session = testPagesInChromium();

interface TestFile {
  name: string;
  bytes: number[] | string;
}

async function openBatchPage(query = '', context = session.browser): Promise<Page> {
  const page = await context.newPage({ viewport: { width: 1280, height: 900 } });
  // Every preview player the page starts, for the test to look at.
  await page.addInitScript(() => {
    const players: HTMLMediaElement[] = (window.players = []);
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      if (!players.includes(this)) players.push(this);
      return play.call(this);
    };
  });
  await page.goto(`${session.pages.url}/batch.html${query}`);
  await page.getByRole('heading', { name: '🎤 Escolha sua Voz' }).waitFor();
  return page;
}

// Files dropped on the zone as the webview hands them over, in one drop.
async function dropFiles(page: Page, files: TestFile[]) {
  const transfer = await page.evaluateHandle((files) => {
    const transfer = new DataTransfer();
    for (const file of files) {
      const content = typeof file.bytes === 'string' ? file.bytes : new Uint8Array(file.bytes);
      transfer.items.add(new File([content], file.name, { type: 'text/plain' }));
    }
    return transfer;
  }, files);
  const zone = page.getByRole('button', { name: 'Carregar roteiros' });
  await zone.dispatchEvent('dragenter', { dataTransfer: transfer });
  await zone.dispatchEvent('dragover', { dataTransfer: transfer });
  await zone.dispatchEvent('drop', { dataTransfer: transfer });
}

const rows = (page: Page) => page.getByRole('list', { name: 'Roteiros carregados' }).getByRole('listitem');
const card = (page: Page, name: string) => page.getByRole('group', { name: new RegExp(`\\(${name}\\)$`) });
const previewButton = (page: Page, name: string) => card(page, name).locator('button[title$="prévia"]');
const titleOf = (button: Locator) => button.getAttribute('title');
const lines = (text: string) => text.replace(/\n+/g, '\n');

describe('scripts', () => {
  test('dropped files are listed with size and words, read as their bytes say; a .docx gets a notice; the panel shows a file’s progress', async () => {
    const page = await openBatchPage();
    const ansi = [0x4e, 0xe3, 0x6f, 0x20, 0x93, 0x66, 0x61, 0x6c, 0x65, 0x94, 0x20, 0x61, 0xe7, 0xfa, 0x63, 0x61, 0x72];
    const megabytes = 'Uma frase de roteiro com oito palavras ao todo. '.repeat(110_000);
    await dropFiles(page, [
      { name: 'roteiro.txt', bytes: 'Era uma vez\num roteiro.\n' },
      { name: 'vazio.txt', bytes: '' },
      { name: 'ansi.TXT', bytes: ansi },
      { name: 'capitulo.docx', bytes: [0x50, 0x4b, 0x03, 0x04] },
      { name: 'notas.pdf', bytes: '%PDF' },
      { name: 'grande.txt', bytes: megabytes },
    ]);
    await expect.poll(() => rows(page).count()).toBe(4);
    expect((await rows(page).allInnerTexts()).map(lines)).toEqual([
      'roteiro.txt\n24 Bytes • 5 palavras',
      'vazio.txt\n0 Bytes • 0 palavras',
      'ansi.TXT\n17 Bytes • 3 palavras',
      'grande.txt\n5.04 MB • 990000 palavras',
    ]);
    await expect.poll(() => page.getByRole('alert').innerText()).toContain('Não foi possível ler capitulo.docx');
    const scripts = await page.evaluate(() =>
      window.morvaneBatch
        .scripts()
        .map(({ name, content }) => ({ name, length: content.length, start: content.slice(0, 20) })),
    );
    expect(scripts[2]).toEqual({ name: 'ansi.TXT', length: 17, start: 'Não “fale” açúcar' });
    expect(scripts[3].length).toBe(megabytes.length);

    await page.evaluate(() =>
      window.morvaneBatch.showProgress({
        progress: 37.5,
        status: 'Gerando áudio para: roteiro.txt (chunk 2/5)',
        currentFile: 'roteiro.txt',
        currentChunk: 2,
        totalChunks: 5,
      }),
    );
    await expect.poll(() => page.getByRole('status').innerText()).toBe('Gerando áudio para: roteiro.txt (chunk 2/5)');
    expect(await page.getByTitle('roteiro.txt', { exact: true }).last().innerText()).toBe('roteiro.txt (Chunk 2/5)');
    expect(await page.getByText('38%').count()).toBe(1);
    expect(
      await page
        .getByRole('progressbar')
        .locator('div')
        .evaluate((bar) => bar.style.width),
    ).toBe('37.5%');

    await page.getByRole('button', { name: 'Remover roteiro.txt' }).click();
    await expect.poll(() => rows(page).count()).toBe(3);
    await page.close();
  });

  // Handing a thousand files to the page takes a busy small machine over a
  // minute, more than the suite's limit for a test.
  test('a thousand files chosen at once are all listed, and the page still answers', async () => {
    const page = await openBatchPage();
    const files = Array.from({ length: 1000 }, (_, i) => ({
      name: `parte-${String(i + 1).padStart(4, '0')}.txt`,
      mimeType: 'text/plain',
      buffer: Buffer.from(`Parte ${i + 1} do roteiro.`),
    }));
    await page.locator('input[type=file]').setInputFiles(files);
    await expect.poll(() => rows(page).count(), { timeout: 30_000 }).toBe(1000);
    expect(lines(await rows(page).nth(999).innerText())).toBe('parte-1000.txt\n22 Bytes • 4 palavras');
    await page.getByRole('button', { name: 'Remover parte-0001.txt' }).click();
    await expect.poll(() => rows(page).first().innerText()).toContain('parte-0002.txt');
    await page.close();
  }, 300_000);
});

describe('voices', () => {
  test('favourites are kept across a reload; the current voice starts on Aoede each time', async () => {
    const context = await session.browser.newContext();
    const page = await context.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(`${session.pages.url}/batch.html`);
    await page.getByRole('button', { name: '⭐ Favoritas' }).click();
    await page.getByText('Nenhuma voz encontrada').waitFor();
    await page.getByRole('button', { name: 'Todas' }).click();
    await card(page, 'Puck').getByTitle('Adicionar aos favoritos').click();
    await card(page, 'Kore').getByTitle('Adicionar aos favoritos').click();
    await card(page, 'Charon').getByRole('button', { pressed: false }).first().click();
    await expect.poll(() => page.evaluate(() => window.morvaneBatch.voice())).toBe('Charon');
    const stored = () =>
      page.evaluate(
        () =>
          new Promise((resolve, reject) => {
            const open = indexedDB.open('morvane_db');
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const read = open.result.transaction('app_data').objectStore('app_data').get('geminitts_favorite_voices');
              read.onsuccess = () => resolve(read.result);
              read.onerror = () => reject(read.error);
            };
          }),
      );
    await expect.poll(stored).toEqual(['Puck', 'Kore']);

    await page.reload();
    await page.getByRole('button', { name: '⭐ Favoritas' }).click();
    await expect
      .poll(() => page.getByRole('group').evaluateAll((cards) => cards.map((card) => card.getAttribute('aria-label'))))
      .toEqual(['Juliana - Confiante e clara (Kore)', 'Mario - Animado e acolhedor (Puck)']);
    expect(await page.evaluate(() => window.morvaneBatch.voice())).toBe('Aoede');
    await card(page, 'Kore').getByTitle('Remover dos favoritos').click();
    await expect.poll(() => page.getByRole('group').count()).toBe(1);
    await expect.poll(stored).toEqual(['Puck']);
    await context.close();
  });

  test('a preview plays from a blob: URL, pauses and resumes where it stopped; another voice starts afresh; the end and a missing file clear the mark', async () => {
    const page = await openBatchPage();
    const errors: string[] = [];
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    const player = (index: number) => page.evaluateHandle((index) => window.players[index] as HTMLAudioElement, index);
    const state = (index: number) =>
      page.evaluate((index) => {
        const audio = window.players[index] as HTMLAudioElement | undefined;
        return (
          audio && { time: audio.currentTime, paused: audio.paused, src: audio.currentSrc, duration: audio.duration }
        );
      }, index);

    // A sample sounds for a few seconds of real time, of which a busy machine
    // may spend most between two looks: the previews here sound at a quarter
    // of their speed, and the paused one is moved back near its start.
    await page.evaluate(() => {
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
        this.defaultPlaybackRate = this.playbackRate = 0.25;
        return play.call(this);
      };
    });
    await previewButton(page, 'Zephyr').click();
    await expect.poll(() => titleOf(previewButton(page, 'Zephyr'))).toBe('Pausar prévia');
    await page.waitForFunction(() => window.players[0]?.currentTime > 0.2);
    const zephyr = await player(0);
    const playing = (await state(0))!;
    expect(playing.src).toMatch(/^blob:/);
    expect(playing.duration).toBeGreaterThan(3);

    await previewButton(page, 'Zephyr').click();
    await expect.poll(() => titleOf(previewButton(page, 'Zephyr'))).toBe('Ouvir prévia');
    await zephyr.evaluate(
      (audio) =>
        new Promise((resolve) => {
          audio.addEventListener('seeked', resolve, { once: true });
          audio.currentTime = 0.25;
        }),
    );
    const paused = (await state(0))!;
    expect(paused.paused).toBe(true);
    await previewButton(page, 'Zephyr').click();
    await page.waitForFunction((from) => window.players[0].currentTime > from + 0.05, paused.time);
    await expect.poll(() => titleOf(previewButton(page, 'Zephyr'))).toBe('Pausar prévia');
    expect(await page.evaluate(() => window.players.length)).toBe(1);

    await previewButton(page, 'Kore').click();
    await expect.poll(() => titleOf(previewButton(page, 'Zephyr'))).toBe('Ouvir prévia');
    await page.waitForFunction(() => window.players.length === 2 && !window.players[1].paused);
    expect((await state(0))!.paused).toBe(true);
    // Where it began playing, once it has played at all, however far a busy
    // machine has since got.
    await page.waitForFunction(() => window.players[1].played.length > 0);
    expect(await (await player(1)).evaluate((audio) => audio.played.start(0))).toBeLessThan(0.1);
    const kore = await player(1);
    const revoked = await kore.evaluate((audio) => audio.currentSrc);
    // A busy machine may still be reading the file's length, or have let it
    // play to its end already.
    await page.waitForFunction(() => Number.isFinite(window.players[1].duration));
    await kore.evaluate((audio) => {
      if (!audio.ended) audio.currentTime = audio.duration - 0.05;
    });
    await page.waitForFunction(() => window.players[1].ended);
    await expect.poll(() => titleOf(previewButton(page, 'Kore'))).toBe('Ouvir prévia');
    expect(
      await page.evaluate(
        (url) =>
          fetch(url).then(
            () => 'read',
            () => 'released',
          ),
        revoked,
      ),
    ).toBe('released');

    await page.route('**/voice-previews/leda.wav', (route) => route.fulfill({ status: 404, body: '' }));
    await previewButton(page, 'Leda').click();
    await expect.poll(() => titleOf(previewButton(page, 'Leda'))).toBe('Ouvir prévia');
    expect(errors.join('\n')).toContain('Não foi possível carregar a prévia (Leda).');
    await page.close();
  });
});

test('screenshots of the set-up in both themes', async () => {
  for (const theme of ['light', 'dark']) {
    const page = await openBatchPage(`?theme=${theme}`);
    await card(page, 'Puck').getByTitle('Adicionar aos favoritos').click();
    await page.getByLabel('Template de Emoção').selectOption('calm-narrator');
    await dropFiles(page, [
      { name: 'episodio-01-abertura.txt', bytes: 'Bem-vindos ao nosso podcast. Hoje falamos de vozes.' },
      {
        name: 'episodio-02-entrevista-com-um-nome-de-arquivo-bem-comprido-que-precisa-ser-cortado.txt',
        bytes: 'Texto. '.repeat(400),
      },
    ]);
    await expect.poll(() => rows(page).count()).toBe(2);
    await page.evaluate(() =>
      window.morvaneBatch.showProgress({
        progress: 37.5,
        status: 'Gerando áudio para: episodio-01-abertura.txt (chunk 2/5)',
        currentFile: 'episodio-01-abertura.txt',
        currentChunk: 2,
        totalChunks: 5,
      }),
    );
    await page.mouse.move(0, 0);
    await page.screenshot({
      path: path.join(shots, `batch-setup-${theme}.png`),
      fullPage: true,
      animations: 'disabled',
    });
    await page.close();
  }
});
