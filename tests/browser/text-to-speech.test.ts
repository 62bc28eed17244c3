// The text-to-speech tab in Chromium against the stand-in backend, with the
// page's clock paused: the voice grid and its previews, saved voices, the
// settings panel at both levels, the expression tags and the paste chain.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener, type OpenAppOptions } from '../support/app-opener';
import { runUntil } from '../support/page-clock';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';

const app = appOpener(appInChromium());
const shots = path.join(buildDir, 'screenshots');
type OpenOptions = Pick<OpenAppOptions, 'theme' | 'stored' | 'bridge' | 'permissions'>;

// The stand-in backend with the scenario and the host's bridge answering
// the start with it (or no bridge: the page then finds the backend by its
// stored address).
const openApp = (scenario: object, options: OpenOptions = {}) =>
  app.open({ scenario, viewport: { width: 1100, height: 900 }, ...options });

async function openWithVoices(scenario: object = {}, options: OpenOptions = {}) {
  const page = await app.open({ scenario, viewport: { width: 1100, height: 900 }, ...options });
  await untilVoice(page, 'Ana Clara');
  return page;
}

const requests = (method: string, pathname: string) =>
  app.backend.requests().filter((request) => request.method === method && request.path === pathname);
const panel = (page: Page) => page.getByRole('region', { name: 'Texto para voz' });
const settingsPanel = (page: Page) => page.getByRole('region', { name: 'Configurações de geração' });
// A card's name is its selecting button; its other buttons sit beside it.
const voiceCard = (page: Page, name: string) => panel(page).getByRole('button', { name, exact: true });
// The first poll that finds the backend online starts the lists' loading:
// the clock moves on until the list is drawn, since a busy machine may let
// the poll run before the start has been answered.
const untilVoice = (page: Page, name: string) => runUntil(page, () => voiceCard(page, name).isVisible());
const card = (page: Page, name: string) =>
  panel(page)
    .getByRole('listitem')
    .filter({ has: page.getByRole('button', { name, exact: true }) });
const filter = (page: Page, label: string) =>
  page.getByRole('group', { name: 'Filtro de vozes' }).getByRole('button', { name: label });
const box = (page: Page) => page.getByRole('textbox', { name: 'Texto para gerar' });
const cardNames = (page: Page) =>
  panel(page)
    .locator('li > div > button:first-child')
    .evaluateAll((cards) => cards.map((card) => card.getAttribute('aria-label')));
const pressed = (page: Page, name: string) => voiceCard(page, name).getAttribute('aria-pressed');
const storedPreferences = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('morvane_app_preferences_v1') ?? 'null'));
const selection = (page: Page) =>
  box(page).evaluate((element) => [
    (element as HTMLTextAreaElement).selectionStart,
    (element as HTMLTextAreaElement).selectionEnd,
  ]);

describe('the voice grid', () => {
  test('shows the packaged voices, selects the first at 1.5, and filters by gender and saved voices', async () => {
    const page = await openWithVoices();
    await expect
      .poll(() => cardNames(page))
      .toEqual(['Ana Clara', 'Bruno', 'Helena', 'Carlos Eduardo', 'Sofia', 'Rafael', 'Beatriz', 'Tiago']);
    await expect.poll(() => pressed(page, 'Ana Clara')).toBe('true');
    await panel(page).getByText('Voz selecionada: ♀ Ana Clara').waitFor();
    // the packaged voice's speed replaces the stored one: no preset matches
    await settingsPanel(page).getByText('Configuração personalizada.', { exact: false }).waitFor();
    await expect(settingsPanel(page).getByText('1.50').count()).resolves.toBe(1);
    expect(requests('GET', '/voices')).toHaveLength(1);
    expect(requests('GET', '/presets')).toHaveLength(1);
    expect(requests('GET', '/zuduvozoz/languages')).toHaveLength(1);

    await filter(page, '♀ Feminino').click();
    await expect.poll(() => cardNames(page)).toEqual(['Ana Clara', 'Helena', 'Sofia', 'Beatriz']);
    await filter(page, '♂ Masculino').click();
    await expect.poll(() => cardNames(page)).toEqual(['Bruno', 'Carlos Eduardo', 'Rafael', 'Tiago']);
    await voiceCard(page, 'Rafael').press('Enter');
    await panel(page).getByText('Voz selecionada: ♂ Rafael').waitFor();

    await filter(page, '★ Minhas Vozes').click();
    await expect.poll(() => cardNames(page)).toEqual(['Narrador Sereno', 'Locutora Brilhante']);
    await expect
      .poll(() => panel(page).getByRole('button', { name: 'Reabrir em Criar voz por descrição' }).count())
      .toBe(1);
    await expect.poll(() => panel(page).getByText('★ Minha Voz').count()).toBe(2);
    await voiceCard(page, 'Narrador Sereno').click();
    await expect.poll(() => pressed(page, 'Narrador Sereno')).toBe('true');
    await panel(page).getByText('Voz selecionada: ♂ Narrador Sereno').waitFor();
    await page.clock.runFor(300);
    expect(await storedPreferences(page)).toMatchObject({ voiceFilter: 'minhas', speed: 1.5 });
    // anywhere on a card selects it, its foot as well as its name
    const foot = await card(page, 'Locutora Brilhante').boundingBox();
    await card(page, 'Locutora Brilhante').click({ position: { x: foot!.width - 12, y: foot!.height - 8 } });
    await expect.poll(() => pressed(page, 'Locutora Brilhante')).toBe('true');
    await voiceCard(page, 'Narrador Sereno').press('Space');
    await expect.poll(() => pressed(page, 'Narrador Sereno')).toBe('true');

    // The designed voice reopens in its own tab.
    await card(page, 'Locutora Brilhante').getByRole('button', { name: 'Reabrir em Criar voz por descrição' }).click();
    await expect
      .poll(() => page.getByRole('tab', { name: 'Criar voz por descrição', exact: true }).getAttribute('aria-selected'))
      .toBe('true');
    await page.context().close();
  });

  test('a preview with the pitch set plays through the pitch endpoint; saved voices play unshifted; a second press stops', async () => {
    const page = await openWithVoices({}, { stored: { morvane_generation_settings_level: 'advanced' } });
    const pitch = settingsPanel(page).getByRole('slider', { name: /Pitch/ });
    await pitch.focus();
    for (let i = 0; i < 4; i++) await pitch.press('ArrowRight');
    await settingsPanel(page).getByText('+2 st').waitFor();

    const bruno = card(page, 'Bruno').getByRole('button', { name: 'Ouvir prévia' });
    await bruno.click();
    await expect
      .poll(() => requests('GET', '/pitch-preview').map((request) => request.query))
      .toEqual([{ file: 'Bruno.wav', pitch_shift: '2' }]);
    // the card stays unselected: the inner button acts alone
    expect(await pressed(page, 'Bruno')).toBe('false');
    await expect.poll(() => bruno.getAttribute('aria-pressed')).toBe('true');
    await bruno.click();
    await expect.poll(() => bruno.getAttribute('aria-pressed')).toBe('false');

    await filter(page, '★ Minhas Vozes').click();
    const saved = card(page, 'Narrador Sereno').getByRole('button', { name: 'Ouvir prévia' });
    await saved.click();
    await expect.poll(() => requests('GET', '/user-voice-previews/Narrador Sereno-MV.wav').length).toBe(1);
    expect(requests('GET', '/pitch-preview')).toHaveLength(1);
    await expect.poll(() => saved.getAttribute('aria-pressed')).toBe('true');

    await pitch.focus();
    for (let i = 0; i < 4; i++) await pitch.press('ArrowLeft');
    await filter(page, 'Todas').click();
    await card(page, 'Sofia').getByRole('button', { name: 'Ouvir prévia' }).click();
    await expect.poll(() => requests('GET', '/voice-previews/Sofia.wav').length).toBe(1);
    // one preview at a time
    await expect.poll(() => panel(page).locator('[aria-label="Ouvir prévia"][aria-pressed="true"]').count()).toBe(1);
    await page.context().close();
  });

  test('deleting the selected saved voice removes it and clears the selection', async () => {
    const page = await openApp(
      {},
      { stored: { morvane_app_preferences_v1: JSON.stringify({ voiceFilter: 'minhas' }) } },
    );
    await untilVoice(page, 'Narrador Sereno');
    await voiceCard(page, 'Narrador Sereno').click();
    await page.screenshot({ path: path.join(shots, 'tts-saved-voices-light.png') });
    await card(page, 'Narrador Sereno').getByRole('button', { name: 'Remover template' }).click();
    await expect.poll(() => cardNames(page)).toEqual(['Locutora Brilhante']);
    expect(requests('DELETE', '/presets/Narrador Sereno')).toHaveLength(1);
    expect(requests('GET', '/presets')).toHaveLength(2);
    await expect.poll(() => panel(page).getByText('Voz selecionada:', { exact: false }).count()).toBe(0);

    await card(page, 'Locutora Brilhante').getByRole('button', { name: 'Remover template' }).click();
    await panel(page).getByText('Nenhum template criado ainda.').waitFor();
    await page.context().close();
  });

  test('failed and malformed lists leave the grid waiting and the tab usable', async () => {
    const page = await openApp({ voices: { status: 500 }, presets: { raw_body: '<html>' }, languages: { list: 'pt' } });
    await runUntil(page, async () => requests('GET', '/voices').length >= 1);
    await expect.poll(() => requests('GET', '/zuduvozoz/languages').length).toBeGreaterThanOrEqual(1);
    await panel(page).getByText('Carregando vozes…').waitFor();
    await filter(page, '★ Minhas Vozes').click();
    await panel(page).getByText('Nenhum template criado ainda.').waitFor();
    // a list of the wrong type merges nothing
    const language = settingsPanel(page).getByRole('combobox', { name: 'Idioma alvo' });
    await expect.poll(() => language.locator('option').first().textContent()).toBe('Auto (none)');
    await expect(language.locator('option').count()).resolves.toBe(112);
    await box(page).fill('Ainda funciona.');
    await page.getByText('15 caracteres').waitFor();
    await page.context().close();
  });
});

describe('the settings panel', () => {
  test('basic and advanced levels, presets, the custom state and the technical details', async () => {
    const page = await openWithVoices({ model: { profiles: { f16_native: { installed: true } } } });
    const settings = settingsPanel(page);
    const level = settings.getByRole('group', { name: 'Nível das configurações' });
    await expect(level.getByRole('button', { name: 'Básico' }).getAttribute('aria-pressed')).resolves.toBe('true');
    await expect(settings.getByRole('slider', { name: 'Passos de difusão' }).count()).resolves.toBe(0);
    await expect(settings.getByRole('slider', { name: /Pitch/ }).count()).resolves.toBe(0);
    await page.screenshot({ path: path.join(shots, 'tts-basic-light.png'), fullPage: true });

    const presets = settings.getByRole('group', { name: 'Presets de geração' });
    await presets.getByRole('button', { name: 'Rápido' }).click();
    await expect.poll(() => presets.getByRole('button', { name: 'Rápido' }).getAttribute('aria-pressed')).toBe('true');
    await settings.getByText('Prévia mais ágil, com menos passos de processamento.').waitFor();
    await page.clock.runFor(300);
    expect(await storedPreferences(page)).toMatchObject({ speed: 1.1, numStep: 16, guidanceScale: 1, pitchShift: 0 });

    const speed = settings.getByRole('slider', { name: 'Velocidade' });
    await speed.focus();
    await speed.press('ArrowRight');
    await settings.getByText('1.15').waitFor();
    await settings.getByText('Configuração personalizada.', { exact: false }).waitFor();
    await expect(presets.locator('[aria-pressed="true"]').count()).resolves.toBe(0);

    await level.getByRole('button', { name: 'Avançado' }).click();
    await expect
      .poll(() => page.evaluate(() => localStorage.getItem('morvane_generation_settings_level')))
      .toBe('advanced');
    await expect(settings.getByRole('slider', { name: 'Passos de difusão' }).inputValue()).resolves.toBe('16');
    await expect(settings.getByRole('combobox', { name: 'Fidelidade à voz' }).inputValue()).resolves.toBe('1');
    await settings.getByRole('combobox', { name: 'Fidelidade à voz' }).selectOption('2');
    const pitch = settings.getByRole('slider', { name: /Pitch/ });
    await pitch.focus();
    await pitch.press('ArrowLeft');
    await settings.getByText('-0.5 st').waitFor();
    await settings.getByRole('button', { name: 'Zerar' }).click();
    await settings.getByText('0 st').waitFor();

    await settings.getByRole('button', { name: 'Detalhes' }).click();
    const details = settings.getByRole('region', { name: 'Detalhes da troca do modelo' });
    await details.getByText('Ativo e pronto').waitFor();
    await expect(
      settings.getByRole('button', { name: 'Ocultar detalhes' }).getAttribute('aria-expanded'),
    ).resolves.toBe('true');
    await settings.getByText('Leve ativo e pronto para gerar.').waitFor();

    // The language list is the merged one; a long backend value is kept.
    const language = settings.getByRole('combobox', { name: 'Idioma alvo' });
    await expect(language.locator('option').first().textContent()).resolves.toBe('Auto (none)');
    await language.selectOption('chinese (cantonese)');
    await page.clock.runFor(300);
    expect(await storedPreferences(page)).toMatchObject({
      guidanceScale: 2,
      pitchShift: 0,
      synthesisLang: 'chinese (cantonese)',
    });
    await page.screenshot({ path: path.join(shots, 'tts-advanced-light.png'), fullPage: true });

    // Back at the basic level the hidden values stay as they were.
    await level.getByRole('button', { name: 'Básico' }).click();
    await page.clock.runFor(300);
    expect(await storedPreferences(page)).toMatchObject({ numStep: 16, guidanceScale: 2 });
    // After a restart the value is kept whole, and matches once the list is merged.
    await page.reload();
    const restored = settingsPanel(page).getByRole('combobox', { name: 'Idioma alvo' });
    await runUntil(page, async () => (await restored.locator('option').count()) > 112);
    await expect(restored.inputValue()).resolves.toBe('chinese (cantonese)');
    await page.context().close();
  });

  test('the tab in the dark theme', async () => {
    const page = await openWithVoices({}, { theme: 'dark', stored: { morvane_generation_settings_level: 'advanced' } });
    await settingsPanel(page).getByRole('button', { name: 'Detalhes' }).click();
    await page.clock.runFor(20);
    await page.screenshot({ path: path.join(shots, 'tts-advanced-dark.png'), fullPage: true });
    await page.context().close();
  });

  test('stored settings of the wrong type or out of range are repaired', async () => {
    const stored = {
      speed: 'fast',
      numStep: 200,
      guidanceScale: null,
      pitchShift: -9,
      synthesisLang: 12,
      voiceFilter: 'F',
    };
    // The start is held: until the backend answers, no packaged voice
    // brings its own speed over the repaired one.
    const page = await app.open({
      scenario: {},
      viewport: { width: 1100, height: 900 },
      answerStart: false,
      stored: { morvane_app_preferences_v1: JSON.stringify(stored), morvane_generation_settings_level: 'Advanced' },
    });
    const settings = settingsPanel(page);
    await expect
      .poll(() =>
        settings
          .getByRole('group', { name: 'Nível das configurações' })
          .getByRole('button', { name: 'Básico' })
          .getAttribute('aria-pressed'),
      )
      .toBe('true');
    await expect
      .poll(() =>
        settings
          .getByRole('group', { name: 'Presets de geração' })
          .getByRole('button', { name: 'Equilibrado' })
          .getAttribute('aria-pressed'),
      )
      .toBe('true');
    await expect.poll(() => filter(page, '♀ Feminino').getAttribute('aria-pressed')).toBe('true');
    // saved 250 ms after the repair's render, whose effects may come after the look
    await runUntil(page, async () => (await storedPreferences(page))?.version === 1, 300);
    expect(await storedPreferences(page)).toEqual({
      version: 1,
      lastMode: 'tts',
      synthesisLang: '',
      modelProfile: 'q8_native',
      speed: 1,
      numStep: 32,
      guidanceScale: 1.5,
      pitchShift: 0,
      voiceFilter: 'F',
      textDraft: '',
    });
    await expect(page.evaluate(() => localStorage.getItem('morvane_generation_settings_level'))).resolves.toBe('basic');

    // Once the backend answers, the first packaged voice brings its speed;
    // the other repaired values stay.
    await page.waitForFunction(() => window.__standin.pendingStarts() === 1);
    const { port, url } = app.backend;
    await page.evaluate((value) => window.__standin.settleStart({ value }), {
      port,
      base_url: url,
      source: 'custom_env',
      backend_code_version: null,
    });
    await panel(page).getByText('Voz selecionada: ♀ Ana Clara').waitFor();
    await settings.getByText('Configuração personalizada.', { exact: false }).waitFor();
    await runUntil(page, async () => (await storedPreferences(page)).speed === 1.5, 300);
    expect(await storedPreferences(page)).toMatchObject({
      speed: 1.5,
      numStep: 32,
      guidanceScale: 1.5,
      pitchShift: 0,
      voiceFilter: 'F',
    });
    await page.context().close();
  });
});

describe('the text box', () => {
  test('expression tags go in at the caret, replacing the selection; the overlay closes the picker', async () => {
    const page = await openWithVoices();
    await box(page).fill('abcde');
    await box(page).evaluate((element) => (element as HTMLTextAreaElement).setSelectionRange(1, 4));
    const toggle = page.getByRole('button', { name: 'Expressões' });
    await toggle.click();
    await expect.poll(() => toggle.getAttribute('aria-expanded')).toBe('true');
    const picker = page.getByRole('dialog', { name: 'Inserir expressão no texto' });
    await picker.getByRole('heading', { name: 'Expressões de voz' }).waitFor();
    await expect(picker.getByRole('button').count()).resolves.toBe(14);
    await page.screenshot({ path: path.join(shots, 'tts-expressions-light.png') });
    await picker.getByRole('button', { name: 'Suspiro [sigh]' }).click();
    await expect.poll(() => box(page).inputValue()).toBe('a[sigh]e');
    await expect.poll(() => picker.count()).toBe(0);
    await page.clock.runFor(20);
    expect(await selection(page)).toEqual([7, 7]);
    await expect(box(page).evaluate((element) => element === document.activeElement)).resolves.toBe(true);

    await toggle.click();
    await page.getByTestId('expression-overlay').click({ position: { x: 5, y: 5 } });
    await expect.poll(() => picker.count()).toBe(0);
    await toggle.click();
    await picker.getByRole('button', { name: 'Fechar' }).click();
    await expect.poll(() => picker.count()).toBe(0);
    await page.getByText('8 caracteres').waitFor();
    await page.context().close();
  });

  test('a script file replaces the whole text', async () => {
    const page = await openWithVoices();
    await box(page).fill('texto antigo');
    const folder = tempDir('morvane-script-');
    const file = path.join(folder.dir, 'roteiro.txt');
    writeFileSync(file, 'Olá, roteiro!\nSegunda linha.');
    const chooser = page.waitForEvent('filechooser');
    await page.getByRole('button', { name: 'Escolher arquivo .txt' }).click();
    await (await chooser).setFiles(file);
    await expect.poll(() => box(page).inputValue()).toBe('Olá, roteiro!\nSegunda linha.');
    folder.remove();
    await page.context().close();
  });
});

describe('the paste chain', () => {
  test('the host’s clipboard goes in at the caret', async () => {
    const page = await openApp({}, { bridge: { clipboardText: 'do host' } });
    await box(page).fill('Olá !');
    await box(page).evaluate((element) => (element as HTMLTextAreaElement).setSelectionRange(4, 4));
    await page.getByRole('button', { name: 'Colar texto' }).click();
    await expect.poll(() => box(page).inputValue()).toBe('Olá do host!');
    await page.clock.runFor(20);
    expect(await selection(page)).toEqual([11, 11]);
    const calls = await page.evaluate(() => window.__standin.calls.map((call) => call.command));
    expect(calls).toContain('read_clipboard_text');
    await page.context().close();
  });

  test('an empty host clipboard and no bridge fall through to the webview’s clipboard', async () => {
    for (const bridge of [{ clipboardText: '' }, false] as const) {
      const page = await openApp({}, { bridge, permissions: ['clipboard-read', 'clipboard-write'] });
      await page.evaluate(() => navigator.clipboard.writeText('da área de transferência'));
      await box(page).fill('');
      await page.getByRole('button', { name: 'Colar texto' }).click();
      await expect.poll(() => box(page).inputValue()).toBe('da área de transferência');
      await page.context().close();
    }
  });

  test('with every step refused, the error says how to paste; a tag insertion clears it', async () => {
    const page = await openApp({}, { bridge: false });
    await page.getByRole('button', { name: 'Colar texto' }).click();
    const alert = page.getByRole('alert');
    await alert.getByText('O Windows bloqueou a colagem automatica. Clique no campo e use Ctrl+V.').waitFor();
    await page.getByRole('button', { name: 'Expressões' }).click();
    await page
      .getByRole('dialog', { name: 'Inserir expressão no texto' })
      .getByRole('button', { name: 'Risada [laughter]' })
      .click();
    await expect.poll(() => alert.count()).toBe(0);
    await expect.poll(() => box(page).inputValue()).toBe('[laughter]');
    await page.context().close();
  });
});
