// The first emotion page in Chromium: the app's files as the host serves
// them, outside the desktop host (keys in the browser database), the real
// Gemini origin routed to the Gemini stand-in, and a fake clock for the
// pipeline's spacing and retry waits.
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
} from '../support/cloud-page';
import { geminiStandinForFile, type GeminiLogEntry } from '../support/gemini-standin';
import type { Json } from '../support/json';
import { watchForText } from '../support/page-watch';
import { buildDir } from '../support/paths';

declare global {
  interface Window {
    // the name and size of each file the stubbed save picker was given
    savedFiles: [string, number][];
  }
}

const session = appInChromium();
const shots = path.join(buildDir, 'screenshots');
const gemini = geminiStandinForFile();

const KEY = 'AIzaSyEmotionPage-0123456789abcdefghijk';

// About 4,200 characters: three speech chunks of at most 1,800, each spoken
// for real by the stand-in (the two tests that speak it get more time).
const longScript = Array.from(
  { length: 64 },
  (_, n) => `Frase ${n + 1} conta uma pequena historia sobre o mar e o vento.`,
).join(' ');

interface OpenOptions {
  theme?: 'light' | 'dark';
  keys?: string[];
  // stored history records before the page opens
  records?: number;
  entries?: Record<string, unknown>;
  // app_data keys whose reads or writes fail
  failingReads?: string[];
  failingWrites?: string[];
}

const humanization = {
  enableHumanization: false,
  enableCreativeAI: false,
  creativityLevel: 2,
  addPauses: true,
  addHesitations: true,
  addConversational: true,
};
const storedHistory = (records: number) =>
  Array.from({ length: records }, (_, n) => ({
    id: `antigo-${n + 1}`,
    text: `Registro ${n + 1}`,
    voice: 'Charon',
    model: 'gemini-3.1-flash-tts-preview',
    temperature: 1,
    createdAt: 1_700_000_000_000 - n * 60_000,
    directionPrompt: '',
    humanization,
    blob: storedWav(1),
    audioUnavailable: false,
    segments: [{ index: 0, text: `Registro ${n + 1}`, blob: storedWav(1) }],
  }));

async function openPage({
  theme = 'light',
  keys = [KEY],
  records = 0,
  entries = {},
  failingReads = [],
  failingWrites = [],
}: OpenOptions = {}) {
  const stored = records > 0 ? { 'emotiontts.history.v1': storedHistory(records), ...entries } : entries;
  const page = await openCloudPage(session, gemini.standin, {
    theme,
    keys,
    entries: stored,
    failingReads,
    failingWrites,
  });
  await page.getByRole('tab', { name: 'Emotion TTS 1.0' }).click();
  await pageShown(page);
  return page;
}

async function pageShown(page: Page) {
  await page.clock.runFor(1_000);
  await page.getByRole('heading', { name: 'Emotion TTS — Texto para voz com emoções' }).waitFor();
  await page.getByText('Restaurando seu roteiro, ajustes e histórico locais…').waitFor({ state: 'detached' });
}

// The app opens again on the page it was left on.
async function reopen(page: Page) {
  await page.reload();
  await pageShown(page);
}

// What app_data holds of the page, read past the failures the test injected.
const storedEntries = async (page: Page) => {
  const found = await storedAppData(page, [
    'emotiontts.form.v1',
    'emotiontts.history.v1',
    'emotiontts.humanization-review.v1',
  ]);
  const summary = (value: Json) =>
    Array.isArray(value)
      ? value.map((entry) => ({
          id: entry.id,
          text: entry.text,
          sound: (entry.blob?.blobBytes ?? 0) > 0,
          url: 'url' in entry,
        }))
      : value;
  return Object.fromEntries(Object.entries(found).map(([key, value]) => [key, summary(value)]));
};

const script = (page: Page) => page.locator('#emotiontts-transcript');
const notice = (page: Page) => page.locator('[data-notice]');
const noticeText = (page: Page) => notice(page).textContent();
const mainButton = (page: Page) => page.getByRole('button', { name: /Ação principal/ });
const records = (page: Page) => page.locator('#audio-list > li');
const speechRequests = async (): Promise<GeminiLogEntry[]> =>
  (await gemini.standin.log()).filter((entry) => entry.body_text.includes('### TRANSCRIPT'));
const spokenText = (entry: GeminiLogEntry) => entry.body_text.split('### TRANSCRIPT\\n')[1];

describe('the generation flow', () => {
  test('a humanized script is reviewed, spoken in three chunks with progress, played merged, and one segment is made again', async () => {
    const page = await openPage();
    await script(page).fill(longScript);
    await page.getByLabel('Ativar humanização automática').check();
    await expect.poll(() => mainButton(page).textContent()).toContain('Preparar e revisar roteiro');
    await expect
      .poll(() => page.getByLabel('Resumo da geração').textContent())
      .toBe(
        'Na próxima geração: Kore · gemini-3.1-flash-tts-preview · sem direção adicional · preparará uma versão para revisar primeiro.',
      );

    await mainButton(page).click();
    await page.getByRole('heading', { name: 'Revise o roteiro humanizado antes de gerar' }).waitFor();
    await expect
      .poll(() => noticeText(page))
      .toBe('Versão humanizada pronta para revisão. O roteiro original continua preservado.');
    expect(await speechRequests()).toEqual([]);
    expect(await script(page).inputValue()).toBe(longScript);
    await expect.poll(() => mainButton(page).textContent()).toContain('Gerar áudio com versão revisada');
    const reviewBox = page.locator('#emotiontts-humanization-preview');
    await reviewBox.press('Control+End');
    await reviewBox.pressSequentially(' Fim revisado.');
    const reviewed = await reviewBox.inputValue();

    // both last only while the audio is made, which a busy machine may finish between two looks
    const firstStep = await watchForText(page, 'Gerando áudio: 1/3 (humanização básica)');
    const stop = await watchForText(page, 'Parar geração');
    await mainButton(page).click();
    await runUntil(page, firstStep, 'the first step');
    await runUntil(page, stop, 'the stop button');
    await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
    const spoken = await speechRequests();
    expect(spoken).toHaveLength(3);
    // the reviewed version, edit included, is what was spoken, the script untouched
    expect(spokenText(spoken[2])).toContain('Fim revisado.');
    expect(reviewed.endsWith(' Fim revisado.')).toBe(true);
    expect(await script(page).inputValue()).toBe(longScript);

    const record = records(page).first();
    await expect(record.textContent()).resolves.toContain(
      '• Voz Kore • gemini-3.1-flash-tts-preview • Temp 1.0 • 3 etapa(s)',
    );
    await record.getByText('Pronto para ouvir').waitFor();
    await record.getByRole('button', { name: 'Ouvir áudio de Kore' }).click();
    await record.getByText('Reproduzindo').waitFor();
    await page.screenshot({ path: path.join(shots, 'emotion-page-light.png'), fullPage: true });
    await record.getByRole('button', { name: 'Ouvir áudio de Kore' }).click();
    await record.getByText('Pausado').waitFor();

    await gemini.standin.clearLog();
    await record.getByRole('button', { name: 'Recriar somente a etapa 2' }).click();
    await runUntilVisible(page, page.getByText('Etapa 2 recriada e áudio final remontado.'));
    const again = await speechRequests();
    expect(again.map(spokenText)).toEqual([spokenText(spoken[1])]);
    await expect(records(page).count()).resolves.toBe(1);
    await page.context().close();
  }, 180_000);

  test('a cancel keeps the finished steps, and the resume finishes the audio', async () => {
    const page = await openPage({ theme: 'dark' });
    await script(page).fill(longScript);
    await gemini.standin.script({ faults: [{ route: '*', fault: 'hang', body_contains: 'Frase 40 conta' }] });
    await mainButton(page).click();
    await runUntil(page, async () => (await speechRequests()).length === 2, 'the second chunk asked for');
    await page.getByRole('button', { name: /Parar geração/ }).click();
    await runUntilVisible(page, page.getByText('As etapas prontas foram salvas. Retome a partir da etapa 2/3.'));
    const record = records(page).first();
    await expect(record.textContent()).resolves.toContain('1 de 3 etapa(s)');
    await record.getByText('Geração interrompida na etapa 2 de 3.').waitFor();
    await page.screenshot({ path: path.join(shots, 'emotion-page-dark.png'), fullPage: true });

    await gemini.standin.reset();
    await record.getByRole('button', { name: 'Retomar da etapa 2' }).click();
    await runUntilVisible(page, page.getByText('Geração retomada e áudio final montado.'));
    expect((await speechRequests()).map(spokenText).map((text) => text.slice(0, 9))).toEqual([
      expect.stringMatching(/^Frase \d\d /),
      expect.stringMatching(/^Frase \d\d /),
    ]);
    await expect.poll(() => record.textContent()).toContain('• 3 etapa(s)');
    await expect.poll(() => record.getByRole('alert').count()).toBe(0);
    await page.context().close();
  }, 180_000);

  test('a generation left for the menu is ended there and its finished steps kept: the next visit offers to resume them', async () => {
    const page = await openPage();
    await script(page).fill(longScript);
    await gemini.standin.script({ faults: [{ route: '*', fault: 'hang', body_contains: 'Frase 40 conta' }] });
    await mainButton(page).click();
    await runUntil(page, async () => (await speechRequests()).length === 2, 'the second chunk asked for');
    await page.getByRole('button', { name: 'Voltar ao menu' }).click();
    // the second step never answers: only the page's end lets the job finish
    await runUntil(
      page,
      async () => (await storedEntries(page))['emotiontts.history.v1']?.length === 1,
      'the finished steps stored',
    );
    expect((await storedEntries(page))['emotiontts.history.v1']).toEqual([
      { id: expect.any(String), text: longScript, sound: true, url: false },
    ]);

    await page.getByRole('tab', { name: 'Emotion TTS 1.0' }).click();
    await pageShown(page);
    await expect(records(page).count()).resolves.toBe(1);
    await records(page).first().getByText('Geração interrompida na etapa 2 de 3.').waitFor();
    await expect(records(page).first().getByRole('button', { name: 'Retomar da etapa 2' }).isEnabled()).resolves.toBe(
      true,
    );
    await page.context().close();
  }, 180_000);

  test('a cancel before the first step leaves the history as it was', async () => {
    const page = await openPage();
    await script(page).fill('Uma frase curta.');
    await gemini.standin.script({ faults: [{ route: '*', fault: 'hang' }] });
    await mainButton(page).click();
    await runUntil(page, async () => (await speechRequests()).length === 1, 'the chunk asked for');
    await page.getByRole('button', { name: /Parar geração/ }).click();
    await runUntilVisible(
      page,
      page.getByText('Geração cancelada antes de concluir a primeira etapa. O histórico anterior continua preservado.'),
    );
    await page.getByText('Nenhum áudio gerado ainda. Os áudios com emoções aparecerão aqui.').waitFor();
    await page.context().close();
  });
});

describe('tags', () => {
  const scene = 'Eu abri a porta e... não havia ninguém. Mas então ouvi passos atrás de mim.';
  const tagged = 'Eu abri a porta e... não havia ninguém. [gasp] Mas então ouvi passos atrás de mim.';

  test('proposed with their chips, applied, and undone back to the exact script', async () => {
    const page = await openPage();
    await script(page).fill(scene);
    await gemini.standin.script({ director_text: tagged });
    await page.getByRole('button', { name: /Analisar texto e propor tags/ }).click();
    await runUntilVisible(page, page.getByRole('heading', { name: 'Revise as tags propostas' }));
    await expect.poll(() => noticeText(page)).toBe('1 tag(s) propostas. Revise o roteiro antes de aplicar.');
    await page.getByText('1 tag destacada em laranja. ', { exact: false }).waitFor();
    const proposal = page.locator('#emotiontts-analysis-preview');
    expect(await proposal.inputValue()).toBe(tagged);
    const chips = page.locator('.morvane-tag-overlay span.rounded-\\[0\\.3rem\\]');
    await expect.poll(() => chips.allTextContents()).toEqual(['[gasp]']);
    // the drawn text lies under the input's: same box, same first line
    const [layerBox, inputBox] = await Promise.all([
      proposal.locator('xpath=preceding-sibling::div[1]').boundingBox(),
      proposal.boundingBox(),
    ]);
    expect(layerBox).toEqual(inputBox);

    await page.getByRole('button', { name: 'Aplicar tags ao roteiro' }).click();
    await expect.poll(() => script(page).inputValue()).toBe(tagged);
    await expect.poll(() => noticeText(page)).toBe('Tags aplicadas ao roteiro.');
    await expect.poll(() => page.getByRole('heading', { name: 'Revise as tags propostas' }).count()).toBe(0);
    await page.getByRole('button', { name: 'Desfazer aplicação das tags' }).click();
    await expect.poll(() => script(page).inputValue()).toBe(scene);
    await expect.poll(() => noticeText(page)).toBe('A aplicação das tags foi desfeita.');

    // after a further keystroke the undo is gone
    await page.getByRole('button', { name: /Analisar texto e propor tags/ }).click();
    await runUntilVisible(page, page.getByRole('button', { name: 'Aplicar tags ao roteiro' }));
    await page.getByRole('button', { name: 'Aplicar tags ao roteiro' }).click();
    await script(page).press('End');
    await script(page).press('!');
    await expect.poll(() => page.getByRole('button', { name: 'Desfazer aplicação das tags' }).count()).toBe(0);
    expect(await noticeText(page)).toBe('Tags aplicadas ao roteiro.');
    await page.context().close();
  });
});

describe('bad input', () => {
  test('a blank script, a director that changes nothing or drops words, and a quota error: the messages, nothing lost', async () => {
    const page = await openPage();
    await script(page).fill('   ');
    await mainButton(page).click();
    await expect.poll(() => noticeText(page)).toBe('Digite o texto para gerar áudio.');
    await page.getByRole('button', { name: /Analisar texto e propor tags/ }).click();
    await expect.poll(() => noticeText(page)).toBe('Digite o texto para analisar emoções.');

    const scene = 'Eu abri a porta e não havia ninguém lá fora.';
    await script(page).fill(scene);
    await page.locator('#emotiontts-voice').selectOption('');
    await mainButton(page).click();
    await expect.poll(() => noticeText(page)).toBe('Selecione uma voz.');
    await page.locator('#emotiontts-voice').selectOption('Puck');

    await gemini.standin.script({ director_text: scene });
    await page.getByRole('button', { name: /Analisar texto e propor tags/ }).click();
    await runUntilVisible(
      page,
      page.getByText(
        'Nenhuma tag foi necessária: a IA classificou o texto como neutro ou sem mudanças emocionais locais claras.',
      ),
    );
    await gemini.standin.script({ director_text: 'Eu abri a porta. [gasp]' });
    await page.getByRole('button', { name: /Analisar texto e propor tags/ }).click();
    await runUntilVisible(
      page,
      page.getByText(
        'A IA sugeriu alterações inseguras em 1/1 trecho(s). O texto original foi preservado. Tente analisar novamente.',
      ),
    );
    await expect(page.getByRole('heading', { name: 'Revise as tags propostas' }).count()).resolves.toBe(0);

    await gemini.standin.script({
      faults: [{ route: '*', fault: 'http_error', http: 429, message: 'Quota exceeded for this project.', times: 0 }],
    });
    await mainButton(page).click();
    await runUntil(page, async () => (await notice(page).getAttribute('data-notice')) === 'error', 'the quota error');
    expect(await notice(page).getAttribute('role')).toBe('alert');
    expect(await noticeText(page)).toBe('Quota exceeded for this project.');
    expect(await script(page).inputValue()).toBe(scene);
    await page.getByText('Nenhum áudio gerado ainda. Os áudios com emoções aparecerão aqui.').waitFor();
    await page.context().close();
  });

  test('without a key the page asks for one, and the pipeline’s message is shown', async () => {
    const page = await openPage({ keys: [] });
    await page.getByText('Configuração necessária').waitFor();
    await script(page).fill('Uma frase curta.');
    await mainButton(page).click();
    await runUntilVisible(page, page.getByText('Configure uma chave da API Gemini antes de gerar o áudio.'));
    await page.getByRole('button', { name: /Analisar texto e propor tags/ }).click();
    await runUntilVisible(page, page.getByText('Configure uma chave da API Gemini antes de analisar o texto.'));
    await page.context().close();
  });
});

describe('persistence and the history', () => {
  const HISTORY = 'emotiontts.history.v1';
  const FORM = 'emotiontts.form.v1';
  const REVIEW = 'emotiontts.humanization-review.v1';

  test('the form, the history and the review are saved as they change and come back on the next visit; twelve records at most', async () => {
    const page = await openPage({
      records: 12,
      entries: {
        [FORM]: { ...{ voice: 'Puck', text: 'Rascunho antigo.', model: 'outro-modelo' }, downloadFormat: 'mp3' },
      },
    });
    await expect.poll(() => script(page).inputValue()).toBe('Rascunho antigo.');
    await expect.poll(() => page.locator('#emotiontts-voice').inputValue()).toBe('Puck');
    await expect.poll(() => records(page).count()).toBe(12);
    await expect
      .poll(async () => (await storedEntries(page))[FORM])
      .toMatchObject({ model: 'gemini-3.1-flash-tts-preview', voice: 'Puck' });
    expect((await storedEntries(page))[FORM]).not.toHaveProperty('downloadFormat');

    await script(page).fill('Uma frase nova.');
    await mainButton(page).click();
    await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
    await expect(records(page).count()).resolves.toBe(12);
    await expect
      .poll(async () => (await storedEntries(page))[HISTORY].map((entry: Json) => entry.text))
      .toEqual(['Uma frase nova.', ...Array.from({ length: 11 }, (_, n) => `Registro ${n + 1}`)]);
    expect((await storedEntries(page))[HISTORY].every((entry: Json) => entry.sound && !entry.url)).toBe(true);
    await page.screenshot({ path: path.join(shots, 'emotion-history-light.png'), fullPage: true });

    await page.getByLabel('Ativar humanização automática').check();
    await mainButton(page).click();
    await page.getByRole('heading', { name: 'Revise o roteiro humanizado antes de gerar' }).waitFor();
    await expect.poll(async () => (await storedEntries(page))[REVIEW]).toMatchObject({ sourceText: 'Uma frase nova.' });

    await reopen(page);
    await page.getByRole('heading', { name: 'Revise o roteiro humanizado antes de gerar' }).waitFor();
    await expect.poll(() => script(page).inputValue()).toBe('Uma frase nova.');
    await expect.poll(() => records(page).first().textContent()).toContain('Uma frase nova.');
    await records(page).first().getByRole('button', { name: 'Ouvir áudio de Puck' }).click();
    await records(page).first().getByText('Reproduzindo').waitFor();

    // a cleared review is stored as null
    await script(page).fill('Outro texto.');
    await expect.poll(async () => (await storedEntries(page))[REVIEW]).toBeNull();
    await page.context().close();
  });

  test('a failed load keeps that key’s stored data untouched, a failed save stops only that key, each with its alert', async () => {
    let page = await openPage({ records: 2, failingReads: [HISTORY] });
    await page
      .getByText(
        'Não foi possível abrir o histórico local. Os dados existentes foram protegidos; baixe novos áudios antes de fechar o app.',
      )
      .waitFor();
    await page.getByText('Nenhum áudio gerado ainda. Os áudios com emoções aparecerão aqui.').waitFor();
    await script(page).fill('Ainda funciona.');
    await mainButton(page).click();
    await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
    await expect(records(page).count()).resolves.toBe(1);
    await expect.poll(async () => (await storedEntries(page))[FORM]?.text).toBe('Ainda funciona.');
    expect((await storedEntries(page))[HISTORY].map((entry: Json) => entry.id)).toEqual(['antigo-1', 'antigo-2']);
    await page.context().close();

    page = await openPage({ failingWrites: [HISTORY] });
    // the list read is not written back, so nothing has failed yet
    expect(await page.getByText(/Não foi possível salvar/).count()).toBe(0);
    await script(page).fill('Sem histórico salvo.');
    await mainButton(page).click();
    await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
    await page
      .getByText('Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.')
      .waitFor();
    await expect(records(page).count()).resolves.toBe(1);
    await expect.poll(async () => (await storedEntries(page))[FORM]?.text).toBe('Sem histórico salvo.');
    await script(page).fill('Outra frase.');
    await mainButton(page).click();
    await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
    await expect(records(page).count()).resolves.toBe(2);
    // tried once, with the first new record; a longer list is not tried again
    expect(await page.evaluate(() => window.__failedWrites)).toEqual([HISTORY]);
    expect((await storedEntries(page))[HISTORY]).toBeUndefined();
    expect((await storedEntries(page))[REVIEW]).toBeNull();
    await page.context().close();
  });

  test('on a full disk the alert names what protects the most: the history over the script over the review, and never says the script is saved', async () => {
    const page = await openPage({ failingWrites: [FORM, HISTORY, REVIEW] });
    const alert = page.locator('p[role="alert"]');
    await runUntilVisible(page, alert);
    await expect
      .poll(() => alert.textContent())
      .toBe('Não foi possível salvar o rascunho neste dispositivo. Copie o texto antes de fechar o app.');
    await script(page).fill('Um roteiro que não será salvo.');
    await mainButton(page).click();
    await runUntilVisible(page, page.getByText('Áudio gerado! Clique para ouvir ou baixar.'));
    await page
      .getByText('Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.')
      .waitFor();
    await script(page).fill('Mais uma mudança.');
    await expect
      .poll(() => alert.textContent())
      .toBe('Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.');
    await expect(page.getByText(/continua salva/).count()).resolves.toBe(0);
    await page.context().close();
  });

  test('stored records of the wrong shape are repaired or dropped; a record without sound can only be deleted', async () => {
    const page = await openPage({
      entries: {
        [HISTORY]: [
          'lixo',
          {
            id: 'sem-som',
            text: 'Registro sem áudio',
            voice: ' ',
            temperature: 'x',
            createdAt: -1,
            humanization: null,
          },
          { id: 3, text: 'id errado' },
        ],
        [REVIEW]: { sourceText: 'a', settingsSignature: 'b', text: 7 },
      },
    });
    const record = records(page).first();
    await expect.poll(() => records(page).count()).toBe(1);
    await expect
      .poll(() => record.textContent())
      .toContain('Data indisponível • Voz Voz anterior • gemini-3.1-flash-tts-preview • Temp 1.0 • 1 etapa(s)');
    await record
      .getByText(
        'Este registro antigo não contém o arquivo de áudio. Você ainda pode gerar uma nova versão ou excluir o registro.',
      )
      .waitFor();
    expect(await record.getByRole('button', { name: 'Áudio indisponível de Voz anterior' }).isDisabled()).toBe(true);
    expect(await record.getByRole('button', { name: 'WAV' }).isDisabled()).toBe(true);
    page.once('dialog', (dialog) => void dialog.accept());
    await record.getByRole('button', { name: 'Excluir áudio de Voz anterior' }).click();
    await page.getByText('Nenhum áudio gerado ainda. Os áudios com emoções aparecerão aqui.').waitFor();
    await expect.poll(async () => (await storedEntries(page))[HISTORY]).toEqual([]);
    await page.context().close();
  });

  test('downloads: the WAV as stored, a real MP3, the save dialog when there is one, and no MP3 name on a failed conversion', async () => {
    const page = await openPage({ records: 1 });
    await page.evaluate(() => delete window.showSaveFilePicker);
    const record = records(page).first();
    const storedWav = await page.evaluate(
      () =>
        new Promise<number[]>((resolve) => {
          const request = indexedDB.open('morvane_db', 2);
          request.onsuccess = () => {
            const read = (window.__realGet as IDBObjectStore['get']).call(
              request.result.transaction('app_data').objectStore('app_data'),
              'emotiontts.history.v1',
            );
            read.onsuccess = async () => resolve(Array.from(new Uint8Array(await read.result[0].blob.arrayBuffer())));
          };
        }),
    );
    const [wav] = await Promise.all([
      page.waitForEvent('download'),
      record.getByRole('button', { name: 'WAV' }).click(),
    ]);
    expect(wav.suggestedFilename()).toMatch(/^emotiontts-Charon-\d+\.wav$/);
    const wavBytes = await readDownload(wav);
    expect(Array.from(wavBytes)).toEqual(storedWav);
    // the notice follows the download, which can arrive first
    await expect.poll(() => noticeText(page)).toBe('Download iniciado (.wav)');

    const [mp3] = await Promise.all([
      page.waitForEvent('download'),
      record.getByRole('button', { name: 'MP3' }).click(),
    ]);
    expect(mp3.suggestedFilename()).toMatch(/^emotiontts-Charon-\d+\.mp3$/);
    const mp3Bytes = await readDownload(mp3);
    // an MPEG audio frame, not the WAV
    expect(mp3Bytes[0] === 0xff && (mp3Bytes[1] & 0xe0) === 0xe0).toBe(true);
    await expect.poll(() => noticeText(page)).toBe('Download iniciado (.mp3)');

    await page.evaluate(() => {
      window.savedFiles = [];
      window.showSaveFilePicker = async (options: { suggestedName: string }) => ({
        createWritable: async () => ({
          write: async (data: Blob) => {
            window.savedFiles.push([options.suggestedName, data.size]);
          },
          close: async () => {},
        }),
      });
    });
    await record.getByRole('button', { name: 'WAV' }).click();
    await page.getByText('Arquivo salvo (.wav)').waitFor();
    expect(await page.evaluate(() => window.savedFiles)).toEqual([[expect.stringMatching(/\.wav$/), storedWav.length]]);

    await page.evaluate(() => delete window.showSaveFilePicker);
    await page.route('**/*lamejs*', (route) => route.abort());
    let downloads = 0;
    page.on('download', () => (downloads += 1));
    await reopen(page);
    await records(page).first().getByRole('button', { name: 'MP3' }).click();
    await page.getByText('A conversão MP3 falhou. Baixe o WAV e tente novamente.').waitFor();
    expect(await notice(page).getAttribute('data-notice')).toBe('error');
    expect(downloads).toBe(0);
    await page.context().close();
  });
});
