// Hostile Gemini answers on the three cloud pages of the app in Chromium,
// against the Gemini stand-in: a failed completion that quotes the key it was
// sent, and audio that names a sample rate no speech has.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { openCloudPage, runUntil } from '../support/cloud-page';
import { geminiStandinForFile, type GeminiFault } from '../support/gemini-standin';

const session = appInChromium();
const gemini = geminiStandinForFile();

const KEYS = ['AIzaSyHostileAnswerOne-0123456789abcdef', 'AIzaSyHostileAnswerTwo-0123456789abcdef'];
const BAD_PCM = 'O audio retornado pelo Gemini nao e PCM16 valido.';

interface CloudPage {
  name: string;
  open: (page: Page) => Promise<void>;
  // starts one generation of a short text
  generate: (page: Page) => Promise<void>;
  // the failure the page shows, once it shows one
  failure: (page: Page) => Promise<string | null>;
  // what the page kept of the generation
  saved: (page: Page) => Promise<number>;
}

const textOf = async (page: Page, selector: string) =>
  (await page.locator(selector).count()) > 0 ? await page.locator(selector).first().innerText() : null;

const PAGES: CloudPage[] = [
  {
    name: 'Emotion TTS 1.0',
    open: async (page) => {
      await page.getByRole('tab', { name: 'Emotion TTS 1.0' }).click();
      await page.getByText('Restaurando seu roteiro, ajustes e histórico locais…').waitFor({ state: 'detached' });
    },
    generate: async (page) => {
      await page.locator('#emotiontts-transcript').fill('Uma frase curta.');
      await page.getByRole('button', { name: /Ação principal/ }).click();
    },
    failure: (page) => textOf(page, '[data-notice="error"]'),
    saved: (page) => page.locator('#audio-list > li').count(),
  },
  {
    name: 'Emotion TTS 2.0',
    open: async (page) => {
      await page.getByRole('tab', { name: 'Emotion TTS 2.0' }).click();
      const generate = page.getByRole('button', { name: /Gerar áudio com emoção/ });
      await runUntil(page, () => generate.isEnabled(), 'the history read');
    },
    generate: async (page) => {
      await page.locator('#emotiontts2-transcript').fill('Uma frase curta.');
      await page.getByRole('button', { name: /Gerar áudio com emoção/ }).click();
    },
    failure: async (page) => {
      const alert = page.getByRole('region', { name: 'Criar áudio com emoção' }).getByRole('alert');
      return (await alert.count()) > 0 ? alert.first().innerText() : null;
    },
    saved: (page) =>
      page.getByRole('region', { name: 'Áudios gerados' }).locator('ul').first().locator(':scope > li').count(),
  },
  {
    name: 'Voz Gemini (nuvem)',
    open: async (page) => {
      await page.getByRole('tab', { name: 'Voz Gemini (nuvem)' }).click();
      await page.getByRole('heading', { name: '🚀 Iniciar Processo' }).waitFor();
    },
    generate: async (page) => {
      await page
        .locator('input[type=file]')
        .setInputFiles([{ name: 'curto.txt', mimeType: 'text/plain', buffer: Buffer.from('Uma frase curta.') }]);
      await page.getByRole('list', { name: 'Roteiros carregados' }).getByRole('listitem').waitFor();
      await page.getByRole('button', { name: 'Iniciar Geração' }).click();
    },
    failure: async (page) => {
      const status = await page.getByRole('status').first().innerText();
      return status.startsWith('Erro durante o processamento.') ? status : null;
    },
    saved: (page) =>
      page
        .getByRole('region', { name: 'Audios gerados' })
        .getByRole('listitem')
        .filter({ has: page.getByText('Etapas recuperáveis') })
        .count(),
  },
];

async function openPage(cloud: CloudPage): Promise<Page> {
  const page = await openCloudPage(session, gemini.standin, { keys: KEYS });
  await page.clock.runFor(1_000);
  await cloud.open(page);
  return page;
}

// Speaks once and gives the failure the page shows.
async function failedGeneration(page: Page, cloud: CloudPage): Promise<string> {
  await cloud.generate(page);
  let failure: string | null = null;
  await runUntil(page, async () => (failure = await cloud.failure(page)) !== null, `a failure on ${cloud.name}`);
  return failure!;
}

const speechRequests = async () =>
  (await gemini.standin.log()).filter((entry) => entry.route === 'interactions' && entry.body?.response_format);

// Two seconds of a tone at 24 kHz, as Base64 PCM16.
const twoSeconds = Buffer.from(
  Int16Array.from({ length: 48_000 }, (_, i) => Math.round(6_000 * Math.sin(i / 8))).buffer,
).toString('base64');

describe.each(PAGES)('$name', (cloud) => {
  test('a failed completion that quotes the key it was sent shows the key hidden', async () => {
    // each key's answer quotes that very key, as the API's own errors do
    await gemini.standin.script({
      faults: KEYS.map<GeminiFault>((key) => ({
        route: 'interactions',
        key,
        fault: 'in_progress',
        interaction_status: 'failed',
        errors: [{ message: `API key ${key} is not valid. Please pass a valid API key.` }],
        times: 0,
      })),
    });
    const page = await openPage(cloud);
    const failure = await failedGeneration(page, cloud);
    expect(failure).toContain(
      'O Gemini não confirmou a conclusão deste bloco (status: failed); ele não será salvo como concluído. Detalhes: API key [oculto] is not valid.',
    );
    const html = await page.content();
    for (const key of KEYS) expect(html).not.toContain(key);
    expect(await cloud.saved(page)).toBe(0);
    await page.context().close();
  }, 120_000);

  test.each<[string, Record<string, unknown>]>([
    ['rate=1 in the audio type', { mime_type: 'audio/L16;codec=pcm;rate=1' }],
    ['a rate field of 100 Hz', { mime_type: 'audio/l16', sample_rate: 100 }],
    ['rate=100 in the audio type', { mime_type: 'audio/L16;codec=pcm;rate=100' }],
  ])(
    'audio with %s fails the block with one request, and nothing is kept',
    async (_, rate) => {
      await gemini.standin.script({
        faults: [
          {
            route: 'interactions',
            fault: 'answer',
            http: 200,
            times: 0,
            body: { status: 'completed', outputs: [{ type: 'audio', data: twoSeconds, ...rate }] },
          },
        ],
      });
      const page = await openPage(cloud);
      expect(await failedGeneration(page, cloud)).toContain(BAD_PCM);
      expect(await speechRequests()).toHaveLength(1);
      expect(await cloud.saved(page)).toBe(0);
      await page.context().close();
    },
    120_000,
  );
});
