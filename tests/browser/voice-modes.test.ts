// The voice-design and clone-saving tabs in Chromium against the stand-in
// backend, with the page's clock paused: a voice designed from its
// attributes, heard, saved and reopened; a reference tested and saved as a
// template that the text-to-speech tab lists with its preview; and in each
// tab a run stopped and started again, whose late end leaves the new one
// running.
import path from 'node:path';
import type { Page, Route } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener } from '../support/app-opener';
import { buildDir } from '../support/paths';
import { fixture, referenceFixtures } from '../support/reference-fixtures';

beforeAll(() => referenceFixtures(), 300_000);
const app = appOpener(appInChromium());
const shots = path.join(buildDir, 'screenshots');

// A fresh profile, the stand-in backend, the host's bridge answering the
// start with it, and the clock paused; the first poll finds it online.
async function openApp(theme: 'light' | 'dark' = 'light', scenario: object = {}, tab = 'Criar voz por descrição') {
  const page = await app.open({
    scenario,
    theme,
    viewport: { width: 1100, height: 900 },
    locale: 'pt-BR',
    firstPoll: true,
  });
  await page.getByRole('tab', { name: tab, exact: true }).click();
  await page.getByRole('region', { name: tab }).waitFor();
  return page;
}

const requests = (method: string, pathname: string) =>
  app.backend.requests().filter((request) => request.method === method && request.path === pathname);
const designPanel = (page: Page) => page.getByRole('region', { name: 'Criar voz por descrição' });
const savePanel = (page: Page) => page.getByRole('region', { name: 'Salvar voz clonada' });
const createButton = (page: Page) =>
  designPanel(page).getByRole('button', { name: /^(Criar voz por descrição|Criando voz\.\.\.)$/ });
const phrase = (page: Page) => designPanel(page).getByRole('textbox', { name: 'Frase-base' });
const attribute = (page: Page, label: string) => designPanel(page).getByRole('combobox', { name: label, exact: true });

describe('the voice-design tab', () => {
  test('a voice designed from its attributes is heard, saved among the voices, and reopened', async () => {
    const page = await openApp();
    await expect
      .poll(() => phrase(page).inputValue())
      .toBe('Olá! Sou Nome da Voz. Será um prazer narrar seus vídeos e criativos.');
    await designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).fill('Aurora $& nome da voz');
    await expect
      .poll(() => phrase(page).inputValue())
      .toBe('Olá! Sou Aurora $& nome da voz. Será um prazer narrar seus vídeos e criativos.');
    await designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).fill('Aurora');

    // A language from the match buttons fills the search box with its label
    // and loads its phrase.
    await designPanel(page).getByRole('searchbox', { name: 'Pesquisar idioma' }).fill('ingl');
    await designPanel(page)
      .getByRole('group', { name: 'Idiomas encontrados' })
      .getByRole('button', { name: 'Inglês (en)' })
      .click();
    await expect
      .poll(() => designPanel(page).getByRole('searchbox', { name: 'Pesquisar idioma' }).inputValue())
      .toBe('Inglês (en)');
    await expect.poll(() => phrase(page).inputValue()).toMatch(/Aurora/);
    // the first load went out once the start had given the backend's address
    await expect
      .poll(() => requests('GET', '/zuduvozoz/design-phrase-template').map((request) => request.query.lang))
      .toEqual(['portuguese', 'english']);
    await attribute(page, 'Textura').selectOption('deep');
    await attribute(page, 'Tom').selectOption('calm');

    await createButton(page).click();
    await designPanel(page).getByText('Audio-base pronto para salvar em Minhas Vozes.').waitFor();
    const player = designPanel(page).getByRole('region', { name: 'Previa gerada' }).locator('audio');
    await expect.poll(() => player.evaluate((audio: HTMLAudioElement) => audio.readyState)).toBeGreaterThanOrEqual(1);
    expect(await player.evaluate((audio: HTMLAudioElement) => audio.duration)).toBeGreaterThan(0.5);
    await expect
      .poll(() =>
        designPanel(page)
          .getByText(/^Último tempo: \d/)
          .count(),
      )
      .toBe(1);
    const [creation] = requests('POST', '/generate/design');
    expect(creation.headers['x-morvane-generation-id']).toMatch(/\S/);
    await page.screenshot({ path: path.join(shots, 'voice-design-created-light.png'), fullPage: true });

    await designPanel(page).getByRole('button', { name: 'Salvar template' }).click();
    await designPanel(page).getByText('Template "Aurora" salvo em Minhas Vozes.').waitFor();
    await designPanel(page).getByRole('button', { name: 'Reabrir Aurora' }).waitFor();

    // Other values, then the reopen brings the saved design back.
    await designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).fill('Outra');
    await attribute(page, 'Textura').selectOption('airy');
    await designPanel(page).getByRole('combobox', { name: 'Idioma da voz' }).selectOption('portuguese');
    await designPanel(page).getByRole('button', { name: 'Reabrir Aurora' }).click();
    await designPanel(page).getByText('Template "Aurora" reaberto.').waitFor();
    await expect
      .poll(() => designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).inputValue())
      .toBe('Aurora');
    await expect.poll(() => attribute(page, 'Textura').inputValue()).toBe('deep');
    await expect.poll(() => attribute(page, 'Tom').inputValue()).toBe('calm');
    await expect
      .poll(() => designPanel(page).getByRole('combobox', { name: 'Idioma da voz' }).inputValue())
      .toBe('english');
    await expect.poll(() => player.getAttribute('src')).toBe(`${app.backend.url}/user-voice-previews/Aurora-MV.wav`);
    await expect.poll(() => player.evaluate((audio: HTMLAudioElement) => audio.readyState)).toBeGreaterThanOrEqual(1);

    // The saved voice is the text-to-speech tab's selected voice.
    await page.getByRole('tab', { name: 'Texto para voz (local)', exact: true }).click();
    await page
      .getByRole('region', { name: 'Texto para voz' })
      .getByText(/Voz selecionada: .*Aurora/)
      .waitFor();
    await page.context().close();
  });

  test('the backend’s phrase for the language reaches "Frase-base" on a normal start, and a new language brings its own', async () => {
    const page = await openApp('light', {
      languages: {
        phrases: {
          portuguese: 'Oi! Eu sou {voice_name}, a voz do teste.',
          spanish: 'Soy {voice_name}, la voz de la prueba.',
        },
      },
    });
    await expect.poll(() => phrase(page).inputValue()).toBe('Oi! Eu sou Nome da Voz, a voz do teste.');
    await designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).fill('Aurora');
    await expect.poll(() => phrase(page).inputValue()).toBe('Oi! Eu sou Aurora, a voz do teste.');
    await designPanel(page).getByRole('combobox', { name: 'Idioma da voz' }).selectOption('spanish');
    await expect.poll(() => phrase(page).inputValue()).toBe('Soy Aurora, la voz de la prueba.');
    expect(requests('GET', '/zuduvozoz/design-phrase-template').map((request) => request.query.lang)).toEqual([
      'portuguese',
      'spanish',
    ]);
    await page.context().close();
  });

  test('a creation stopped during its model check, then started again: the late check leaves the new one preparing', async () => {
    const page = await openApp('dark', {
      model: { profiles: { q8_native: { installed: true }, f16_native: { installed: true } } },
    });
    await designPanel(page).getByRole('textbox', { name: 'Nome da voz' }).fill('Lia');
    const checks: Route[] = [];
    await page.route(`${app.backend.url}/model/status`, (route) => {
      checks.push(route);
    });
    await createButton(page).click();
    await expect.poll(() => checks.length).toBe(1);
    await expect.poll(() => createButton(page).isDisabled()).toBe(true);
    await designPanel(page).getByRole('button', { name: 'Parar' }).click();
    await expect.poll(() => createButton(page).isEnabled()).toBe(true);
    await createButton(page).click();
    await expect.poll(() => checks.length).toBe(2);

    // The stopped run's check answers late, with an active profile of its
    // own, so that its arrival shows.
    const late = await checks[0].fetch();
    const body = { ...(await late.json()), active_profile: 'f16_native' };
    await checks[0].fulfill({ response: late, json: body });
    await designPanel(page)
      .getByText(/(Selecionado|Modelo ativo): Alta qualidade\./)
      .waitFor();
    await expect.poll(() => createButton(page).isDisabled()).toBe(true);
    await designPanel(page).getByRole('button', { name: 'Parar' }).waitFor();
    await page.screenshot({ path: path.join(shots, 'voice-design-preparing-dark.png'), fullPage: true });

    await checks[1].continue();
    await page.unroute(`${app.backend.url}/model/status`);
    await designPanel(page).getByText('Audio-base pronto para salvar em Minhas Vozes.').waitFor();
    await expect.poll(() => createButton(page).isEnabled()).toBe(true);
    expect(requests('POST', '/generate/design')).toHaveLength(1);
    await page.screenshot({ path: path.join(shots, 'voice-design-created-dark.png'), fullPage: true });
    await page.context().close();
  });
});

describe('the clone-saving tab', () => {
  const pick = (page: Page, name: string) => page.locator('#template-reference-audio').setInputFiles(fixture(name));
  const testButton = (page: Page) => savePanel(page).getByRole('button', { name: /^(Testar Voz|Gerando prévia…)$/ });
  // the test's own stop, beside its button
  const stopTest = (page: Page) => testButton(page).locator('..').getByRole('button', { name: 'Parar' });
  const fill = (page: Page, label: string, value: string) =>
    savePanel(page).getByRole('textbox', { name: label, exact: true }).fill(value);

  test('a reference tested, saved as a named voice with its preview, which the text-to-speech tab then lists', async () => {
    const page = await openApp('light', {}, 'Salvar voz clonada');
    await expect(testButton(page).isDisabled()).resolves.toBe(true);
    const save = savePanel(page).getByRole('button', { name: '★ Salvar Template' });
    await save.click();
    await savePanel(page).getByRole('status').filter({ hasText: 'Digite um nome para o template.' }).waitFor();
    await fill(page, 'Nome do Template *', '  Narradora Suave ');
    await save.click();
    await savePanel(page).getByRole('status').filter({ hasText: 'Selecione um áudio de referência.' }).waitFor();
    expect(requests('POST', '/presets')).toHaveLength(0);

    await pick(page, 'speech-3.1.wav');
    await savePanel(page).getByText('3.1s · Amostra pronta para uso', { exact: true }).waitFor();
    await fill(page, 'Descrição (opcional)', '   ');
    await testButton(page).click();
    await savePanel(page).getByRole('alert').filter({ hasText: 'Digite um texto para testar a voz.' }).waitFor();
    await fill(page, 'Testar com texto', '  Olá, esta é a voz salva.');
    await testButton(page).click();
    const player = savePanel(page).locator('audio[aria-label="Prévia do teste"]');
    await player.waitFor();
    await expect.poll(() => player.evaluate((audio: HTMLAudioElement) => audio.readyState)).toBeGreaterThanOrEqual(1);
    const [testRequest] = app.backend.bodies().filter((body) => body.path === '/generate/clone');
    expect(testRequest.form![0]).toEqual(['text', '  Olá, esta é a voz salva.']);
    await page.screenshot({ path: path.join(shots, 'clone-saving-tested-light.png'), fullPage: true });

    await save.click();
    await savePanel(page).getByRole('status').filter({ hasText: '✅ Template "Narradora Suave" salvo!' }).waitFor();
    const [saved] = app.backend.bodies().filter((body) => body.path === '/presets');
    expect(saved.form!.map(([name]) => name)).toEqual(['name', 'description', 'ref_audio', 'preview_path']);
    expect(saved.form!.slice(0, 2)).toEqual([
      ['name', 'Narradora Suave'],
      ['description', ''],
    ]);
    await expect
      .poll(() => savePanel(page).getByRole('textbox', { name: 'Nome do Template *', exact: true }).inputValue())
      .toBe('');

    await page.getByRole('tab', { name: 'Texto para voz (local)', exact: true }).click();
    const tts = page.getByRole('region', { name: 'Texto para voz' });
    await page.getByRole('group', { name: 'Filtro de vozes' }).getByRole('button', { name: '★ Minhas Vozes' }).click();
    const card = tts
      .getByRole('listitem')
      .filter({ has: page.getByRole('button', { name: 'Narradora Suave', exact: true }) });
    await card.getByRole('button', { name: 'Ouvir prévia' }).waitFor();
    await page.context().close();
  });

  test('a test stopped during its model check, then started again: the late check leaves the new one running', async () => {
    const page = await openApp('dark', {}, 'Salvar voz clonada');
    await pick(page, 'speech-3.1.wav');
    await savePanel(page).getByText('3.1s · Amostra pronta para uso', { exact: true }).waitFor();
    await fill(page, 'Testar com texto', 'Um teste.');
    const checks: Route[] = [];
    await page.route(`${app.backend.url}/model/status`, (route) => {
      checks.push(route);
    });
    await testButton(page).click();
    await expect.poll(() => checks.length).toBe(1);
    await stopTest(page).click();
    await savePanel(page)
      .getByRole('alert')
      .filter({ hasText: 'Previa cancelada. Ajuste as configuracoes e teste novamente.' })
      .waitFor();
    await testButton(page).click();
    await expect.poll(() => checks.length).toBe(2);

    await checks[0].continue();
    await expect
      .poll(() => app.backend.requests().filter((request) => request.path === '/model/status').length)
      .toBeGreaterThanOrEqual(1);
    await expect(testButton(page).isDisabled()).resolves.toBe(true);
    await stopTest(page).waitFor();
    expect(requests('POST', '/generate/clone')).toHaveLength(0);

    await checks[1].continue();
    await page.unroute(`${app.backend.url}/model/status`);
    await savePanel(page).locator('audio[aria-label="Prévia do teste"]').waitFor();
    await expect.poll(() => testButton(page).isEnabled()).toBe(true);
    expect(requests('POST', '/generate/clone')).toHaveLength(1);
    await page.screenshot({ path: path.join(shots, 'clone-saving-tested-dark.png'), fullPage: true });
    await page.context().close();
  });
});
