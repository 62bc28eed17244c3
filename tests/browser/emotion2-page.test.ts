// The second emotion page in Chromium: the app's files as the host serves
// them, keys in the browser database, the real Gemini origin routed to the
// Gemini stand-in (its voice catalogue and project voices included), and a
// fake clock for the pipeline's spacing waits.
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import {
  openCloudPage,
  readDownload,
  runUntil,
  runUntilVisible,
  storedAppData,
  storedWav,
  type CloudPageOptions,
} from '../support/cloud-page';
import { geminiStandinForFile, newStandinPage, type GeminiLogEntry } from '../support/gemini-standin';
import { buildDir } from '../support/paths';
import type { Json } from '../support/json';
import { watchForPlayback } from '../support/page-watch';
import { addStandinBridge } from '../support/standin-bridge';

declare global {
  interface Window {
    // every text the library showed
    __libraryTexts: Set<string>;
  }
}

const session = appInChromium();
const shots = path.join(buildDir, 'screenshots');
const gemini = geminiStandinForFile();

const KEY = 'AIzaSyEmotionTwo-0123456789abcdefghijkl';
const KEY2 = 'AIzaSyEmotionTwo-second-project-0123456';
const HISTORY = 'emotiontts2.audio-history.v1';
const CALM = 'calm, authoritative narrator; measured pace and clear, neutral articulation';

async function openPage(options: Partial<CloudPageOptions> = {}) {
  const page = await openCloudPage(session, gemini.standin, { keys: [KEY], ...options });
  await page.getByRole('tab', { name: 'Emotion TTS 2.0' }).click();
  await pageShown(page);
  return page;
}

// Shown, and its history read: the generate button waits for it.
async function pageShown(page: Page) {
  await page.clock.runFor(1_000);
  await page.getByRole('heading', { name: 'Emotion TTS 2.0' }).waitFor();
  await runUntil(page, () => generateButton(page).isEnabled(), 'the history read');
}

const transcript = (page: Page) => page.locator('#emotiontts2-transcript');
const generateButton = (page: Page) =>
  page.getByRole('button', { name: /Gerar áudio com emoção|Preparar e revisar transcrição/ });
const generationState = (page: Page) => page.getByLabel('Estado da geração');
const history = (page: Page) => page.getByRole('region', { name: 'Áudios gerados' });
const records = (page: Page) => history(page).locator('ul').first().locator(':scope > li');
const library = (page: Page) => page.getByRole('region', { name: 'Biblioteca de vozes 3.8 · trocar ou criar voz' });
const speechRequests = async (): Promise<GeminiLogEntry[]> =>
  (await gemini.standin.log()).filter((entry) => entry.route === 'interactions' && entry.body?.response_format);
const spoken = (entry: GeminiLogEntry) => entry.body.input[0].content[0];
const spokenVoice = (entry: GeminiLogEntry) => entry.body.generation_config.speech_config[0].voice;
const routed = async (route: string) => (await gemini.standin.log()).filter((entry) => entry.route === route);
const PREVIEW_CACHE = 'emotiontts2.catalog-preview-cache.v1';

describe('speaking a transcript', () => {
  test('a tagged transcript is spoken by the Flash model with a direction style beside it; its audio plays, downloads as WAV and MP3, and its segment is made again', async () => {
    const page = await openPage();
    await transcript(page).fill('Eu voltei finalmente!');
    await transcript(page).evaluate((box: HTMLTextAreaElement) => box.setSelectionRange(9, 9));
    await page.getByText('Tags vocais oficiais do Gemini 3.8').click();
    await page.getByRole('button', { name: '<sigh> suspiro' }).click();
    await expect.poll(() => transcript(page).inputValue()).toBe('Eu voltei <sigh> finalmente!');
    await expect
      .poll(() =>
        transcript(page).evaluate((box: HTMLTextAreaElement) => [document.activeElement === box, box.selectionStart]),
      )
      .toEqual([true, 16]);
    // the draft is stored as it is typed
    await expect
      .poll(() => page.evaluate(() => localStorage.getItem('emotiontts2.draft.v1')))
      .toBe('Eu voltei <sigh> finalmente!');

    await page.getByLabel('Modelo').selectOption('gemini-3.8-flash-tts');
    await page.getByText('Direção Emocional Avançada').click();
    await page.getByLabel('Template de direção').selectOption('calm-narrator');
    await page.getByText(CALM).waitFor();
    await expect
      .poll(() => page.getByLabel('Resumo da geração').textContent())
      .toBe(
        'Na próxima geração: Juliana - Firme (Kore) · gemini-3.8-flash-tts · com direção vocal · preservará as palavras da transcrição.',
      );

    await generateButton(page).click();
    await runUntilVisible(page, generationState(page).getByText('Áudio pronto: 1/1'));
    const [request] = await speechRequests();
    expect(request.model).toBe('gemini-3.8-flash-tts');
    expect(request.key).toBe(KEY);
    // the transcript goes unchanged, tag included; the style travels beside it
    expect(spoken(request)).toEqual({
      type: 'text',
      text: 'Eu voltei <sigh> finalmente!',
      annotations: [{ type: 'speech_metadata', style: CALM }],
    });

    const record = records(page).first();
    await expect
      .poll(() => record.textContent())
      .toContain('gemini-3.8-flash-tts · Kore · 1 etapa(s) · direção aplicada · sem humanização');
    const player = record.getByLabel('Ouvir áudio de Kore');
    expect(
      await player.evaluate(
        async (audio: HTMLAudioElement) => (await audio.play(), [audio.paused, audio.duration > 0.5]),
      ),
    ).toEqual([false, true]);
    await player.evaluate((audio: HTMLAudioElement) => audio.pause());
    await history(page).screenshot({ path: path.join(shots, 'emotion2-history-light.png') });

    const [wav] = await Promise.all([
      page.waitForEvent('download'),
      record.getByRole('button', { name: 'WAV' }).click(),
    ]);
    expect(wav.suggestedFilename()).toMatch(/^emotion-tts-2-Kore-[\w-]+\.wav$/);
    const wavBytes = await readDownload(wav);
    expect(new TextDecoder().decode(wavBytes.slice(0, 4))).toBe('RIFF');
    const [mp3] = await Promise.all([
      page.waitForEvent('download'),
      record.getByRole('button', { name: 'MP3' }).click(),
    ]);
    expect(mp3.suggestedFilename()).toBe(wav.suggestedFilename().replace(/\.wav$/, '.mp3'));
    const mp3Bytes = await readDownload(mp3);
    // an MPEG audio frame, not the WAV
    expect([mp3Bytes[0], mp3Bytes[1] & 0xe0]).toEqual([0xff, 0xe0]);

    await gemini.standin.clearLog();
    await record.getByRole('button', { name: 'Recriar' }).click();
    await runUntilVisible(page, generationState(page).getByText('Etapa 1 recriada: 1/1'));
    expect((await speechRequests()).map((entry) => spoken(entry).text)).toEqual(['Eu voltei <sigh> finalmente!']);
    await expect(records(page).count()).resolves.toBe(1);
    await page.screenshot({ path: path.join(shots, 'emotion2-page-light.png'), fullPage: true });
    await page.context().close();
  }, 120_000);

  test('errors leave the earlier audio: a refused request shows the API message, and a full store shows its notice with the record kept on screen', async () => {
    const page = await openPage({ failingWrites: [HISTORY] });
    await transcript(page).fill('Primeira frase.');
    await generateButton(page).click();
    await runUntilVisible(page, generationState(page).getByText('Áudio pronto: 1/1'));
    await history(page)
      .getByText('Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.')
      .waitFor();
    await expect(records(page).count()).resolves.toBe(1);

    await gemini.standin.script({
      faults: [
        {
          route: 'interactions',
          fault: 'http_error',
          http: 400,
          message: 'Voice not allowed for this model.',
          times: 0,
        },
      ],
    });
    await transcript(page).fill('Segunda frase.');
    await generateButton(page).click();
    const alert = page.getByRole('region', { name: 'Criar áudio com emoção' }).getByRole('alert');
    await runUntilVisible(page, alert);
    expect(await alert.textContent()).toContain('Voice not allowed for this model.');
    await expect(records(page).count()).resolves.toBe(1);
    await expect(records(page).first().textContent()).resolves.toContain('Primeira frase.');
    await expect.poll(() => generationState(page).count()).toBe(0);
    await page.context().close();

    // no key: the catalogue is not asked
    const keyless = await openPage({ keys: [] });
    await keyless.getByRole('button', { name: 'Trocar voz' }).click();
    await library(keyless).getByText('Configure uma chave Gemini para consultar o catálogo de vozes.').waitFor();
    expect((await gemini.standin.log()).filter((entry) => entry.route === 'voices')).toEqual([]);
    await keyless.context().close();
  }, 120_000);
});

describe('the voice library', () => {
  test('a voice of the second key’s project is found, used and spoken with that key only; its favourite and its audio are there after a reload', async () => {
    await gemini.standin.script({
      project_voices: [
        {
          key: KEY2,
          voice: {
            id: 'voicekey_minha',
            display_name: 'Minha voz clonada',
            description: 'Voz feminina suave',
            language_code: 'pt-BR',
          },
        },
      ],
    });
    const page = await openPage({ keys: [KEY, KEY2] });
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    const panel = library(page);
    const found = panel.getByRole('list', { name: 'Vozes encontradas' });
    await runUntilVisible(page, found.getByText('Clara', { exact: true }));
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Buscar voz');
    await panel.getByLabel('Projeto para catálogo e vozes próprias').selectOption({ label: 'Chave 2' });
    await runUntilVisible(page, found.getByText('Minha voz clonada', { exact: true }));
    const row = found.locator(':scope > li').first();
    await expect(row.textContent()).resolves.toContain('Minha voz clonada');
    await row.getByRole('button', { name: 'Favoritar Minha voz clonada' }).click();
    await panel.getByRole('button', { name: 'Minha voz clonada · chave 2' }).waitFor();
    await row.getByRole('button', { name: 'Usar voz' }).click();
    await expect.poll(() => page.getByLabel('Voz', { exact: true }).inputValue()).toBe('voicekey_minha');
    await page.getByText('Selecionada: Minha voz clonada.').waitFor();
    await page.screenshot({ path: path.join(shots, 'emotion2-library-light.png'), fullPage: true });

    await transcript(page).fill('Falo com a voz do segundo projeto.');
    await generateButton(page).click();
    await runUntilVisible(page, generationState(page).getByText('Áudio pronto: 1/1'));
    expect((await speechRequests()).map((entry) => [entry.key, spokenVoice(entry), entry.http])).toEqual([
      [KEY2, 'voicekey_minha', 200],
    ]);
    await expect
      .poll(async () =>
        (await storedAppData(page, [HISTORY]))[HISTORY]?.map((entry: Json) => [entry.audio.voice, entry.projectIndex]),
      )
      .toEqual([['voicekey_minha', 1]]);

    await page.reload();
    await pageShown(page);
    await expect.poll(() => records(page).count()).toBe(1);
    const favourites = page.getByLabel('Voz', { exact: true }).locator('optgroup[label="Favoritas"] option');
    await expect.poll(() => favourites.allTextContents()).toEqual(['Minha voz clonada · pt-BR']);
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    await library(page).getByRole('button', { name: 'Minha voz clonada · chave 2' }).waitFor();
    // another project's favourite is not offered for this one
    await library(page).getByLabel('Projeto para catálogo e vozes próprias').selectOption({ label: 'Chave 1' });
    await expect.poll(() => favourites.count()).toBe(0);
    await page.context().close();
  }, 120_000);
  test('opened while a slow protected store is still reading the keys, the library shows the catalogue once they arrive, never that no key is configured', async () => {
    const page = await newStandinPage(session.browser, gemini.standin, {
      theme: 'light',
      viewport: { width: 1100, height: 900 },
    });
    await addStandinBridge(page, { secrets: { gemini_keys: JSON.stringify([KEY]) }, holdSecretReads: true });
    // every text the library shows
    await page.addInitScript(() => {
      const seen = new Set<string>();
      window.__libraryTexts = seen;
      new MutationObserver(() => {
        const panel = document.querySelector('section[aria-labelledby="emotiontts2-library-heading"]');
        if (panel) seen.add(panel.textContent ?? '');
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await page.goto(`${session.server.url}/`);
    await page.getByRole('tab', { name: 'Emotion TTS 2.0' }).click();
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    await library(page).getByLabel('Buscar voz').waitFor();
    await expect.poll(() => page.evaluate(() => window.__standin.heldSecretReads())).toBeGreaterThan(0);
    expect(await routed('voices')).toEqual([]);

    await page.evaluate(() => window.__standin.releaseSecretReads());
    await library(page).getByRole('list', { name: 'Vozes encontradas' }).getByText('Clara', { exact: true }).waitFor();
    expect((await routed('voices')).map((entry) => entry.key)).toEqual([KEY]);
    const texts: string[] = await page.evaluate(() => [...window.__libraryTexts]);
    expect(texts.some((text) => text.includes('Configure uma chave Gemini'))).toBe(false);
    await page.context().close();
  });
  test('a catalogue voice whose name would reverse the text is shown isolated and without its control characters: the summary line stays in order', async () => {
    await gemini.standin.script({
      catalogue: [
        { id: 'pt-br-ana', display_name: 'Ana \u202Eoiráv', description: 'Voz \u202Equente', language_code: 'pt-BR' },
      ],
    });
    const page = await openPage();
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    const found = library(page).getByRole('list', { name: 'Vozes encontradas' });
    await runUntilVisible(page, found.getByText('Ana oiráv', { exact: true }));
    await found.locator(':scope > li').first().getByRole('button', { name: 'Usar voz' }).click();
    const summary = page.getByLabel('Resumo da geração');
    await expect
      .poll(() => summary.textContent())
      .toMatch(/^Na próxima geração: Ana oiráv · gemini-3\.8-flash-lite-tts · /);
    expect(await page.evaluate(() => document.body.textContent!.includes('\u202E'))).toBe(false);
    // left to right as written: each piece starts right of the one before, and the
    // model's id reads from its first letter on
    const order = await summary.evaluate((line) => {
      const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
      const at = (node: Node, index: number) => {
        const range = document.createRange();
        range.setStart(node, index);
        range.setEnd(node, index + 1);
        return range.getBoundingClientRect().left;
      };
      const nodes: Node[] = [];
      while (walker.nextNode()) nodes.push(walker.currentNode);
      const tail = nodes[nodes.length - 1];
      const model = tail.textContent!.indexOf('gemini');
      return { starts: nodes.map((node) => at(node, 0)), model: [at(tail, model), at(tail, model + 6)] };
    });
    expect(order.starts).toEqual([...order.starts].sort((a, b) => a - b));
    expect(order.model[0]).toBeLessThan(order.model[1]);
    await page.context().close();
  }, 120_000);
  test('the catalogue is listed by language and searched; a sample heard and saved under a name of the user’s own plays again after a reload with no request', async () => {
    const page = await openPage();
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    const panel = library(page);
    const found = panel.getByRole('list', { name: 'Vozes encontradas' });
    const names = () => found.locator(':scope > li > div:first-child p:first-child').allTextContents();
    const listed = async (expected: string[]) => {
      await runUntil(
        page,
        async () => JSON.stringify(await names()) === JSON.stringify(expected),
        `the voices ${expected}`,
      );
      const [request] = await routed('voices');
      await gemini.standin.clearLog();
      return request.query;
    };
    await expect(listed(['Clara', 'Davi', 'Ravi'])).resolves.toEqual({ page_size: '50', language_code: 'pt-BR' });
    // a language change starts a new listing without the search; a search keeps the language
    const steps: [language: string, search: string, shown: string[], query: Record<string, string>][] = [
      ['pt-PT', '', ['Inês'], { page_size: '50', language_code: 'pt-PT' }],
      ['', '', ['Clara', 'Davi', 'Ravi', 'Inês', 'Nora', 'Lucas'], { page_size: '50' }],
      ['', 'Grave & serena', [], { page_size: '50', search: 'Grave & serena' }],
      ['', '  GRAVE ', ['Davi'], { page_size: '50', search: 'GRAVE' }],
      ['pt-BR', '', ['Clara', 'Davi', 'Ravi'], { page_size: '50', language_code: 'pt-BR' }],
      ['pt-BR', 'mineiro', ['Ravi'], { page_size: '50', language_code: 'pt-BR', search: 'mineiro' }],
      ['pt-BR', '', ['Clara', 'Davi', 'Ravi'], { page_size: '50', language_code: 'pt-BR' }],
    ];
    for (const [language, search, shown, query] of steps) {
      if ((await panel.getByLabel('Idioma das vozes').inputValue()) !== language)
        await panel.getByLabel('Idioma das vozes').selectOption(language);
      else {
        await panel.getByLabel('Buscar voz').fill(search);
        await panel.getByLabel('Buscar voz').press('Enter');
      }
      await expect(listed(shown), `${language} "${search}"`).resolves.toEqual(query);
    }
    await expect(found.locator(':scope > li').first().textContent()).resolves.toContain('Português (Brasil)');

    const clara = found.locator(':scope > li').first();
    // a sample of a few seconds, which a busy machine may play out between two looks
    const freshPlayed = await watchForPlayback(page, 'Ouvir amostra de Clara');
    await clara.getByRole('button', { name: 'Ouvir amostra' }).click();
    await runUntilVisible(page, clara.getByRole('heading', { name: 'Amostra de Clara' }));
    await expect.poll(freshPlayed, { timeout: 20_000 }).toBe(true);
    expect((await speechRequests()).map((entry) => [spoken(entry).text, spokenVoice(entry), entry.http])).toEqual([
      ['Olá! Esta é uma breve amostra da minha voz.', 'pt-br-clara', 200],
    ]);
    await clara.getByLabel('Nome na sua biblioteca').fill('Clara do podcast');
    await clara.getByRole('button', { name: 'Salvar voz e amostra' }).click();
    await clara.getByRole('heading', { name: 'Amostra salva de Clara do podcast' }).waitFor();
    await expect
      .poll(async () =>
        (await storedAppData(page, [PREVIEW_CACHE]))[PREVIEW_CACHE]?.map((entry: Json) => [
          entry.cacheKey,
          entry.label,
          entry.blob.blobBytes > 44,
        ]),
      )
      .toEqual([['public:pt-br-clara', 'Clara do podcast', true]]);

    await page.reload();
    await pageShown(page);
    await gemini.standin.clearLog();
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    await listed(['Clara do podcast', 'Davi', 'Ravi']);
    const savedPlayed = await watchForPlayback(page, 'Ouvir amostra de Clara do podcast');
    await clara.getByRole('button', { name: 'Ouvir salva' }).click();
    // the press starts it: nothing here asks it to play
    await expect.poll(savedPlayed, { timeout: 20_000 }).toBe(true);
    const sample = clara.getByLabel('Ouvir amostra de Clara do podcast');
    expect(await sample.evaluate((audio: HTMLAudioElement) => audio.duration > 1)).toBe(true);
    expect((await gemini.standin.log()).map((entry) => entry.route)).toEqual([]);
    await page.context().close();
  }, 120_000);

  test('a voice created by description in the second project is taken at once, its sample plays, and it speaks with that project’s key', async () => {
    const page = await openPage({ keys: [KEY, KEY2] });
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    const panel = library(page);
    await panel.getByLabel('Projeto para catálogo e vozes próprias').selectOption({ label: 'Chave 2' });
    await runUntilVisible(
      page,
      panel.getByRole('list', { name: 'Vozes encontradas' }).getByText('Clara', { exact: true }),
    );
    await panel.getByText('Criar voz por descrição').click();
    await panel.getByLabel('Nome da voz').fill('Narradora acolhedora');
    await panel.getByLabel('Apresentação vocal').selectOption({ label: 'Neutra' });
    await panel
      .getByLabel('Identidade vocal permanente')
      .fill('Narradora brasileira adulta, timbre quente e dicção clara.');
    await panel.getByRole('button', { name: 'Criar e usar voz' }).click();
    const created = panel.getByLabel('Prévia da voz criada');
    await runUntilVisible(page, created);
    const [creation] = await routed('createVoice');
    expect([creation.key, creation.body]).toEqual([
      KEY2,
      {
        store: true,
        voice: {
          model: 'gemini-3.8-flash-lite-tts',
          type: 'prompted',
          display_name: 'Narradora acolhedora',
          gender: 'neutral',
          language_code: 'pt-BR',
          prompted: { input: 'Narradora brasileira adulta, timbre quente e dicção clara.' },
        },
      },
    ]);
    await page.getByText('Selecionada: Narradora acolhedora.').waitFor();
    const id = await page.getByLabel('Voz', { exact: true }).inputValue();
    expect(id).toMatch(/^voice_/);
    expect(
      await created.evaluate(
        async (audio: HTMLAudioElement) => (await audio.play(), [audio.paused, audio.duration > 0.5]),
      ),
    ).toEqual([false, true]);

    await transcript(page).fill('Falo com a voz que acabei de criar.');
    await generateButton(page).click();
    await runUntilVisible(page, generationState(page).getByText('Áudio pronto: 1/1'));
    expect((await speechRequests()).map((entry) => [entry.key, spokenVoice(entry), entry.http])).toEqual([
      [KEY2, id, 200],
    ]);
    await page.context().close();
  }, 120_000);
});

describe('the audio history', () => {
  const humanization = {
    enableHumanization: true,
    enableCreativeAI: false,
    creativityLevel: 2,
    addPauses: true,
    addHesitations: true,
    addConversational: true,
  };
  const partial = {
    audio: {
      id: 'parcial-1',
      text: 'Primeira parte. Segunda parte. Terceira parte.',
      voice: 'Puck',
      model: 'gemini-3.8-flash-lite-tts',
      temperature: 1,
      createdAt: 1_765_000_000_000,
      directionPrompt: '',
      humanization,
      blob: storedWav(1),
      segments: [{ index: 0, text: 'Primeira parte.', blob: storedWav(1) }],
      recovery: {
        segmentPlan: ['Primeira parte.', 'Segunda parte.', 'Terceira parte.'],
        failedSegmentIndex: 1,
        errorMessage: 'Cota esgotada.',
      },
    },
  };
  const unavailable = {
    audio: {
      ...partial.audio,
      id: 'antigo-1',
      text: 'Registro sem áudio.',
      audioUnavailable: true,
      segments: [],
      recovery: undefined,
      createdAt: 0,
    },
  };

  // About 4,200 characters: three speech chunks.
  const longTranscript = Array.from(
    { length: 64 },
    (_, n) => `Frase ${n + 1} conta uma pequena historia sobre o mar e o vento.`,
  ).join(' ');
  const storedHistory = async (page: Page) =>
    ((await storedAppData(page, [HISTORY]))[HISTORY] ?? []).map((entry: Json) => ({
      id: entry.audio.id,
      projectIndex: entry.projectIndex,
      segments: entry.audio.segments.length,
      failedAt: entry.audio.recovery?.failedSegmentIndex,
    }));

  test('jobs left for the menu are ended there and kept: a resume in its place with its project, a generation first', async () => {
    const page = await openPage({ keys: [KEY, KEY2], entries: { [HISTORY]: [{ ...partial, projectIndex: 1 }] } });
    await gemini.standin.script({ faults: [{ route: '*', fault: 'hang', body_contains: 'Terceira parte.' }] });
    await records(page).first().getByRole('button', { name: 'Retomar da etapa 2' }).click();
    await runUntil(page, async () => (await speechRequests()).length === 2, 'the third step asked for');
    await page.getByRole('button', { name: 'Menu' }).click();
    // the third step never answers: only the page's end lets the resume finish
    await runUntil(page, async () => (await storedHistory(page))[0]?.segments === 2, 'the resumed steps stored');
    expect(await storedHistory(page)).toEqual([{ id: 'parcial-1', projectIndex: 1, segments: 2, failedAt: 2 }]);
    // the project's key spoke both steps
    expect((await speechRequests()).map((entry) => entry.key)).toEqual([KEY2, KEY2]);

    await page.getByRole('tab', { name: 'Emotion TTS 2.0' }).click();
    await pageShown(page);
    await transcript(page).fill(longTranscript);
    await gemini.standin.clearLog();
    await gemini.standin.script({ faults: [{ route: '*', fault: 'hang', body_contains: 'Frase 40 conta' }] });
    await generateButton(page).click();
    await runUntil(page, async () => (await speechRequests()).length === 2, 'the second chunk asked for');
    await page.getByRole('button', { name: 'Menu' }).click();
    await runUntil(page, async () => (await storedHistory(page)).length === 2, 'the new record stored');
    expect(await storedHistory(page)).toEqual([
      { id: expect.any(String), projectIndex: undefined, segments: 1, failedAt: 1 },
      { id: 'parcial-1', projectIndex: 1, segments: 2, failedAt: 2 },
    ]);

    await page.getByRole('tab', { name: 'Emotion TTS 2.0' }).click();
    await pageShown(page);
    await expect(records(page).count()).resolves.toBe(2);
    await records(page).nth(0).getByText('Geração interrompida na etapa 2 de 3.').waitFor();
    await records(page).nth(1).getByText('Geração interrompida na etapa 3 de 3.').waitFor();
    await page.context().close();
  }, 180_000);

  test('a partial record resumes from its step, an old record without audio can only be deleted (dark theme)', async () => {
    const page = await openPage({ theme: 'dark', entries: { [HISTORY]: [partial, unavailable] } });
    const [first, second] = [records(page).nth(0), records(page).nth(1)];
    await expect
      .poll(() => first.textContent())
      .toContain('gemini-3.8-flash-lite-tts · Puck · 1 de 3 etapa(s) · direção padrão · humanizado');
    await first.getByText('Geração interrompida na etapa 2 de 3.').waitFor();
    await expect(first.getByRole('button', { name: 'WAV parcial' }).isEnabled()).resolves.toBe(true);
    await expect.poll(() => second.textContent()).toContain('Data indisponível');
    await second
      .getByText(
        'Este registro antigo não contém o arquivo de áudio. Os dados foram mantidos; gere uma nova versão ou exclua o registro.',
      )
      .waitFor();
    await expect(second.getByRole('button', { name: 'MP3' }).isDisabled()).resolves.toBe(true);
    await page.getByRole('button', { name: 'Trocar voz' }).click();
    await runUntilVisible(page, library(page).getByRole('list', { name: 'Vozes encontradas' }));
    await page.screenshot({ path: path.join(shots, 'emotion2-page-dark.png'), fullPage: true });
    await library(page).screenshot({ path: path.join(shots, 'emotion2-library-dark.png') });
    await history(page).screenshot({ path: path.join(shots, 'emotion2-history-dark.png') });

    await first.getByRole('button', { name: 'Retomar da etapa 2' }).click();
    await runUntilVisible(page, generationState(page).getByText('Áudio concluído: 1/1'));
    expect((await speechRequests()).map((entry) => spoken(entry).text)).toEqual(['Segunda parte.', 'Terceira parte.']);
    await expect.poll(() => first.textContent()).toContain('· 3 etapa(s) ·');
    await expect.poll(() => first.getByRole('alert').count()).toBe(0);
    await expect.poll(() => first.getByLabel('Ouvir etapa 3').count()).toBe(1);

    page.once('dialog', (dialog) => void dialog.accept());
    await second.getByRole('button', { name: 'Excluir áudio de Puck' }).click();
    await expect.poll(() => records(page).count()).toBe(1);
    await expect
      .poll(async () =>
        (await storedAppData(page, [HISTORY]))[HISTORY]?.map((entry: Json) => [
          entry.audio.id,
          entry.audio.segments.length,
        ]),
      )
      .toEqual([['parcial-1', 3]]);
    await page.context().close();
  }, 120_000);
});
