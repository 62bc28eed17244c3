// The emotion pages' stored audio in Chromium, across restarts of a
// persistent profile: damaged stored files, a storage quota that is nearly
// used up, and the time to a usable page with a long history. The app's
// files are served as the host serves them, Gemini is the stand-in.
import { readdirSync, statSync, truncateSync, unlinkSync } from 'node:fs';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startAssetServer } from '../support/asset-server';
import { launchChromiumOnProfile } from '../support/chromium';
import {
  runUntil,
  runUntilVisible,
  seedCloudPage,
  storedAppData,
  storedWav,
  type CloudPageOptions,
} from '../support/cloud-page';
import { geminiStandinForFile, routeGeminiToStandin } from '../support/gemini-standin';
import type { Json } from '../support/json';
import { tempDir } from '../support/process';

declare global {
  interface Window {
    // when the form became usable, on the page's clock
    __usableAt: number;
  }
}

const gemini = geminiStandinForFile();
let app: Awaited<ReturnType<typeof startAssetServer>>;
beforeAll(async () => {
  app = await startAssetServer();
});
afterAll(async () => {
  await app?.close();
});

const KEY = 'AIzaSyStoredAudio-0123456789abcdefghijk';
const HISTORY = 'emotiontts.history.v1';
const HISTORY2 = 'emotiontts2.audio-history.v1';
const PREVIEW_CACHE = 'emotiontts2.catalog-preview-cache.v1';
const AFTER_DAMAGE = `Uma frase depois do dano.${' Ela segue por um bom tempo para ser ouvida.'.repeat(8)}`;
const humanization = {
  enableHumanization: false,
  enableCreativeAI: false,
  creativityLevel: 2,
  addPauses: true,
  addHesitations: true,
  addConversational: true,
};

// 24 kHz mono 16-bit: a stored file of that many seconds has this size
const wavBytes = (seconds: number) => 44 + Math.round(24_000 * seconds) * 2;

const record = (
  id: string,
  voice: string,
  seconds: number,
  segmentSeconds: number[],
  model = 'gemini-3.1-flash-tts-preview',
) => ({
  id,
  text: `Registro ${id}`,
  voice,
  model,
  temperature: 1,
  createdAt: 1_700_000_000_000,
  directionPrompt: '',
  humanization,
  blob: storedWav(seconds),
  audioUnavailable: false,
  segments: segmentSeconds.map((each, index) => ({
    index,
    text: `Etapa ${index + 1} de ${id}`,
    blob: storedWav(each),
  })),
});

// A profile of its own, opened and closed like the app; the stored files of
// the app's origin can be changed while it is closed.
function profile() {
  const folder = tempDir('morvane-profile-');
  let context: BrowserContext | null = null;
  // `quota`: the origin's storage quota in bytes for this run; Chromium
  // keeps track of the room left from its first storage use, so it is set
  // before anything is stored
  const open = async (seed?: Omit<CloudPageOptions, 'theme'>, quota?: number): Promise<Page> => {
    context = await launchChromiumOnProfile(folder.dir, { viewport: { width: 1100, height: 900 } });
    await routeGeminiToStandin(context, gemini.standin);
    const page = context.pages()[0] ?? (await context.newPage());
    if (quota !== undefined)
      await (
        await context.newCDPSession(page)
      ).send('Storage.overrideQuotaForOrigin', { origin: app.url, quotaSize: quota });
    if (seed) await seedCloudPage(page, app.url, seed);
    else {
      await page.clock.install();
      await page.goto(`${app.url}/`);
    }
    return page;
  };
  const close = async () => {
    await context?.close();
    context = null;
  };
  // the origin's stored blob files, by size
  const blobFile = (bytes: number) => {
    const root = path.join(folder.dir, 'Default', 'IndexedDB');
    const files: string[] = [];
    const walk = (dir: string) =>
      readdirSync(dir, { withFileTypes: true }).forEach((entry) =>
        entry.isDirectory() ? walk(path.join(dir, entry.name)) : files.push(path.join(dir, entry.name)),
      );
    readdirSync(root)
      .filter((name) => name.endsWith('.indexeddb.blob'))
      .forEach((name) => walk(path.join(root, name)));
    const found = files.filter((file) => statSync(file).size === bytes);
    if (found.length !== 1) throw new Error(`expected one stored file of ${bytes} bytes, found ${found.length}`);
    return found[0];
  };
  return { open, close, blobFile, remove: async () => (await close(), folder.remove()) };
}

// The app opens again on the page it was left on.
async function showTab(page: Page, name: string) {
  const tab = page.getByRole('tab', { name });
  const back = page.getByRole('button', { name: /^(Voltar ao menu|Menu)$/ });
  await runUntil(page, () => tab.or(back).first().isVisible(), 'the app shown');
  if (await back.isVisible()) await back.click();
  await tab.click();
}

async function pageOne(page: Page) {
  await showTab(page, 'Emotion TTS 1.0');
  await page.clock.runFor(1_000);
  await page.getByRole('heading', { name: 'Emotion TTS — Texto para voz com emoções' }).waitFor();
  await page.getByText('Restaurando seu roteiro, ajustes e histórico locais…').waitFor({ state: 'detached' });
}

async function pageTwo(page: Page) {
  await showTab(page, 'Emotion TTS 2.0');
  await page.clock.runFor(1_000);
  await runUntil(
    page,
    () => page.getByRole('button', { name: /Gerar áudio com emoção/ }).isEnabled(),
    'the history read',
  );
}

const cardsOne = (page: Page) => page.locator('#audio-list > li');
const cardsTwo = (page: Page) =>
  page.getByRole('region', { name: 'Áudios gerados' }).locator('ul').first().locator(':scope > li');
const cardOne = (page: Page, id: string) => cardsOne(page).filter({ hasText: `Registro ${id}` });
const cardTwo = (page: Page, id: string) => cardsTwo(page).filter({ hasText: `Registro ${id}` });
const voicesFound = (page: Page) => page.getByRole('list', { name: 'Vozes encontradas' });
const voiceNames = (page: Page) =>
  voicesFound(page).locator(':scope > li > div:first-child p:first-child').allTextContents();
const storedIds = async (page: Page, key: string) =>
  ((await storedAppData(page, [key]))[key] ?? []).map((entry: Json) => (entry.audio ?? entry).id);

async function generateOne(page: Page, text: string) {
  await page.locator('#emotiontts-transcript').fill(text);
  await page.getByRole('button', { name: /Ação principal/ }).click();
  await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
}

async function generateTwo(page: Page, text: string, count: number) {
  await page.locator('#emotiontts2-transcript').fill(text);
  await page.getByRole('button', { name: /Gerar áudio com emoção/ }).click();
  await runUntil(page, async () => (await cardsTwo(page).count()) === count, `${count} records`);
}

// Each of the page's own audio elements holding a stored record plays it.
const playsOne = async (page: Page, id: string, voice: string) => {
  await cardOne(page, id)
    .getByRole('button', { name: `Ouvir áudio de ${voice}` })
    .click();
  await cardOne(page, id).getByText('Reproduzindo').waitFor();
  await cardOne(page, id)
    .getByRole('button', { name: `Ouvir áudio de ${voice}` })
    .click();
};

describe('a damaged stored file', () => {
  test('one file cut short and one gone cost their own records only: the others play, the damaged ones show without sound and can be deleted, and new audio is kept (both pages and the saved samples)', async () => {
    const store = profile();
    try {
      // every stored file has a size of its own, so the test can find it
      let page = await store.open({
        keys: [KEY],
        entries: {
          // the records played are long enough to be still playing when
          // the test looks, however slow the machine
          [HISTORY]: [
            record('inteiro', 'Charon', 20, [8]),
            record('cortado', 'Puck', 1.5, [0.75]),
            record('sumido', 'Kore', 2, [1.25]),
          ],
          [HISTORY2]: [
            { audio: record('dois-cortado', 'Kore', 2.5, [], 'gemini-3.8-flash-tts') },
            { audio: record('dois-inteiro', 'Puck', 3.5, [], 'gemini-3.8-flash-tts') },
          ],
          [PREVIEW_CACHE]: [
            {
              cacheKey: 'public:pt-br-clara',
              voiceId: 'pt-br-clara',
              label: 'Clara salva',
              languageCode: 'pt-BR',
              blob: storedWav(0.3),
              savedAt: 1_700_000_000_000,
            },
            {
              cacheKey: 'public:pt-br-davi',
              voiceId: 'pt-br-davi',
              label: 'Davi salvo',
              languageCode: 'pt-BR',
              blob: storedWav(0.4),
              savedAt: 1_700_000_000_001,
            },
          ],
        },
      });
      await store.close();
      truncateSync(store.blobFile(wavBytes(1.5)), 1_000);
      unlinkSync(store.blobFile(wavBytes(2)));
      truncateSync(store.blobFile(wavBytes(2.5)), 50);
      unlinkSync(store.blobFile(wavBytes(0.3)));

      page = await store.open();
      await pageOne(page);
      await expect.poll(() => cardsOne(page).count()).toBe(3);
      for (const [id, voice] of [
        ['cortado', 'Puck'],
        ['sumido', 'Kore'],
      ]) {
        await cardOne(page, id)
          .getByRole('button', { name: `Áudio indisponível de ${voice}` })
          .waitFor();
        await cardOne(page, id)
          .getByText(
            'Este registro antigo não contém o arquivo de áudio. Você ainda pode gerar uma nova versão ou excluir o registro.',
          )
          .waitFor();
      }
      await expect(page.getByText(/Não foi possível/).count()).resolves.toBe(0);
      await playsOne(page, 'inteiro', 'Charon');
      await cardOne(page, 'inteiro').getByRole('button', { name: 'Ouvir etapa 1' }).click();
      await cardOne(page, 'inteiro').getByRole('button', { name: 'Pausar etapa 1' }).waitFor();
      page.once('dialog', (dialog) => void dialog.accept());
      await cardOne(page, 'cortado').getByRole('button', { name: 'Excluir áudio de Puck' }).click();
      await generateOne(page, AFTER_DAMAGE);
      await expect.poll(() => storedIds(page, HISTORY)).toHaveLength(3);

      await pageTwo(page);
      await cardTwo(page, 'dois-cortado')
        .getByText(
          'Este registro antigo não contém o arquivo de áudio. Os dados foram mantidos; gere uma nova versão ou exclua o registro.',
        )
        .waitFor();
      const intact = cardTwo(page, 'dois-inteiro').getByLabel('Ouvir áudio de Puck');
      expect(
        await intact.evaluate(async (audio: HTMLAudioElement) => (await audio.play(), audio.pause(), audio.duration)),
      ).toBeCloseTo(3.5, 1);
      await generateTwo(page, 'Uma frase nova na segunda página.', 3);
      page.once('dialog', (dialog) => void dialog.accept());
      await cardTwo(page, 'dois-cortado').getByRole('button', { name: 'Excluir áudio de Kore' }).click();
      await expect.poll(() => storedIds(page, HISTORY2)).toHaveLength(2);

      await page.getByRole('button', { name: 'Trocar voz' }).click();
      const found = voicesFound(page);
      await runUntil(
        page,
        async () => JSON.stringify(await voiceNames(page)) === JSON.stringify(['Davi salvo', 'Clara', 'Ravi']),
        'the saved sample and the catalogue',
      );
      const ravi = found.locator(':scope > li').filter({ hasText: 'Ravi' });
      await ravi.getByRole('button', { name: 'Ouvir amostra' }).click();
      await runUntilVisible(page, ravi.getByRole('heading', { name: 'Amostra de Ravi' }));
      await ravi.getByLabel('Nome na sua biblioteca').fill('Ravi salvo');
      await ravi.getByRole('button', { name: 'Salvar voz e amostra' }).click();
      await expect.poll(async () => (await storedAppData(page, [PREVIEW_CACHE]))[PREVIEW_CACHE]?.length).toBe(2);
      await store.close();

      page = await store.open();
      await pageOne(page);
      await expect
        .poll(() => cardsOne(page).allTextContents())
        .toEqual([
          expect.stringContaining('Uma frase depois do dano.'),
          expect.stringContaining('Registro inteiro'),
          expect.stringContaining('Registro sumido'),
        ]);
      await cardOne(page, 'sumido').getByRole('button', { name: 'Áudio indisponível de Kore' }).waitFor();
      await playsOne(page, 'inteiro', 'Charon');
      await cardsOne(page)
        .first()
        .getByRole('button', { name: /^Ouvir áudio de / })
        .click();
      await cardsOne(page).first().getByText('Reproduzindo').waitFor();
      await pageTwo(page);
      await expect.poll(() => cardsTwo(page).count()).toBe(2);
      await expect(cardsTwo(page).first().textContent()).resolves.toContain('Uma frase nova na segunda página.');
      expect(
        await cardsTwo(page)
          .first()
          .getByLabel(/^Ouvir áudio de /)
          .evaluate(async (audio: HTMLAudioElement) => (await audio.play(), audio.pause(), audio.duration > 0)),
      ).toBe(true);
      await page.getByRole('button', { name: 'Trocar voz' }).click();
      await runUntil(
        page,
        async () => JSON.stringify(await voiceNames(page)) === JSON.stringify(['Ravi salvo', 'Davi salvo', 'Clara']),
        'both saved samples',
      );
    } finally {
      await store.remove();
    }
  }, 240_000);
});

describe('a storage quota nearly used up', () => {
  // twelve records of 10 s with one segment of 10 s each: 11.5 MB of audio
  const twelve = Array.from({ length: 12 }, (_, n) => record(`r${String(n + 1).padStart(2, '0')}`, 'Charon', 10, [10]));
  const audioBytes = 12 * 2 * wavBytes(10);

  test('after a restart no alert shows before any action; after a failed save a deletion is stored and stays deleted after the next start', async () => {
    const store = profile();
    try {
      // room for the stored list and three quarters of a second copy of it
      let page = await store.open({ keys: [KEY], entries: { [HISTORY]: twelve } }, Math.round(audioBytes * 1.75));
      await pageOne(page);
      await expect.poll(() => cardsOne(page).count()).toBe(12);
      await page.reload();
      await pageOne(page);
      await expect.poll(() => cardsOne(page).count()).toBe(12);
      await playsOne(page, 'r01', 'Charon');
      await expect(page.getByText(/Não foi possível/).count()).resolves.toBe(0);

      // a new record makes a list that does not fit: its save fails
      await generateOne(page, 'Uma frase que não cabe.');
      await page
        .getByText('Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.')
        .waitFor();
      // the first two deletions still leave too much audio; the third fits
      for (const id of ['r11', 'r10', 'r09']) {
        page.once('dialog', (dialog) => void dialog.accept());
        await cardOne(page, id).getByRole('button', { name: 'Excluir áudio de Charon' }).click();
      }
      await expect
        .poll(async () => (await storedIds(page, HISTORY)).slice(1))
        .toEqual(['r01', 'r02', 'r03', 'r04', 'r05', 'r06', 'r07', 'r08']);
      await store.close();

      page = await store.open();
      await pageOne(page);
      await expect.poll(() => cardsOne(page).count()).toBe(9);
      await expect(cardsOne(page).first().textContent()).resolves.toContain('Uma frase que não cabe.');
      await expect(page.getByText(/Não foi possível/).count()).resolves.toBe(0);
    } finally {
      await store.remove();
    }
  }, 240_000);
});

describe('time to a usable page', () => {
  // an hour of stored speech is not copied before the page can be used
  test('benchmark: twelve records of 60 s with four segments each against an empty history, in one run', async () => {
    const RUNS = 5;
    const long = Array.from({ length: 12 }, (_, n) => record(`longo-${n + 1}`, 'Charon', 60, [15, 15, 15, 15]));
    const timeToUsable = async (entries: Record<string, unknown>) => {
      const store = profile();
      try {
        const page = await store.open({ keys: [KEY], entries });
        await pageOne(page);
        // read in the page when its form is enabled, in ms since the page was
        // asked for: a mark made by its own constructor, which the fake clock
        // leaves alone (it gives performance.now() and events' time stamps
        // its own time, which runs on from its install across reloads)
        await page.addInitScript(() => {
          new MutationObserver((_, observer) => {
            const box = document.querySelector('#emotiontts-transcript');
            if (!box || box.matches(':disabled')) return;
            window.__usableAt = new PerformanceMark('usable').startTime;
            observer.disconnect();
          }).observe(document, { subtree: true, childList: true, attributes: true });
        });
        const times: number[] = [];
        for (let run = 0; run < RUNS; run += 1) {
          await page.reload();
          await runUntil(page, () => page.locator('#emotiontts-transcript').isEnabled(), 'a usable form');
          times.push(await page.evaluate(() => window.__usableAt));
        }
        return times.sort((a, b) => a - b)[RUNS >> 1];
      } finally {
        await store.remove();
      }
    };
    const empty = await timeToUsable({});
    const full = await timeToUsable({ [HISTORY]: long });
    const load = (await import('node:os')).loadavg()[0].toFixed(1);
    console.log(
      `time to a usable page 1.0 (median of ${RUNS}): empty history ${empty.toFixed(0)} ms, 12 records of 60 s + 4 segments (69 MB) ${full.toFixed(0)} ms, ratio ${(full / empty).toFixed(2)} (goal <= 1.5), load average ${load}`,
    );
    expect(full).toBeGreaterThan(0);
  }, 300_000);
});
