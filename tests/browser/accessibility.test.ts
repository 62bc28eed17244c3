// axe-core over every page and dialog of the app in Chromium, in both
// themes, in the states a user meets: the local tabs against the stand-in
// backend (voices, saved voices, the expressions, a generated narration,
// errors, refused files), the model dialog, the status panel, the key
// dialog and the cloud pages against the Gemini stand-in. Colour contrast
// is left out: the palette is the app's own. Errors must also look like
// errors, unlike the notices that report progress.
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener } from '../support/app-opener';
import { seriousViolations, type AxeFinding } from '../support/axe';
import { openCloudPage, runUntilVisible } from '../support/cloud-page';
import { geminiStandinForFile } from '../support/gemini-standin';
import { buildDir } from '../support/paths';

const session = appInChromium();
const app = appOpener(session);
const shots = path.join(buildDir, 'screenshots');
const gemini = geminiStandinForFile();
const KEY = 'AIzaSyAccessibility-0123456789abcdefghij';
const palette = ['color-contrast', 'color-contrast-enhanced'];
// each view is a full axe run: a busy machine takes minutes over a test
const SLOW = 300_000;
const QUOTA_NOTICE = 'Aviso: billing e limites sao por projeto Google Cloud, nao por API key.';

type Theme = 'light' | 'dark';

// The app in a fresh profile with the host's bridge answering the start with
// the stand-in backend, the clock paused, the voices loaded.
async function openLocalApp(theme: Theme, scenario: object = {}): Promise<Page> {
  const page = await app.open({ scenario, theme, viewport: { width: 1100, height: 900 }, firstPoll: true });
  // a busy machine may let the first poll run before the start is answered
  await runUntilVisible(page, page.getByRole('button', { name: 'Ana Clara', exact: true }));
  return page;
}

// Each view's findings, checked all at once so that a failure names them all.
class Audit {
  readonly findings: Record<string, AxeFinding[]> = {};
  constructor(private readonly page: Page) {}
  async check(view: string) {
    this.findings[view] = await seriousViolations(this.page, palette);
  }
  clean() {
    return Object.fromEntries(Object.keys(this.findings).map((view) => [view, []]));
  }
}

const tab = (page: Page, name: string) => page.getByRole('tab', { name, exact: true });
const localPanel = (page: Page) => page.getByRole('region', { name: 'Iniciar Processo' });

// The colours an element is drawn with, as the page paints them.
const tone = (element: Locator) =>
  element.evaluate((node) => {
    const style = getComputedStyle(node);
    return { border: style.borderTopColor, background: style.backgroundColor };
  });

describe.each<Theme>(['light', 'dark'])('the %s theme', (theme) => {
  test(
    'the text-to-speech tab: voices, saved voices, the expressions, a narration and a failed generation',
    async () => {
      const page = await openLocalApp(theme, {
        generation: { answers: [{}, { status: 500, detail: 'Falha simulada na geração.' }] },
      });
      const audit = new Audit(page);
      await audit.check('texto para voz');
      await page.getByRole('button', { name: 'Expressões' }).click();
      await page.getByRole('dialog', { name: 'Inserir expressão no texto' }).waitFor();
      await audit.check('expressões');
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'Inserir expressão no texto' }).waitFor({ state: 'detached' });
      await page.getByRole('button', { name: '★ Minhas Vozes' }).click();
      await page.getByRole('button', { name: 'Narrador Sereno', exact: true }).waitFor();
      await audit.check('minhas vozes');

      await page.getByRole('textbox', { name: 'Texto para gerar' }).fill('Olá, este é um teste.');
      await localPanel(page).getByRole('button', { name: 'Iniciar Geração' }).click();
      await localPanel(page).getByRole('heading', { name: 'Áudio Gerado!' }).waitFor();
      await localPanel(page).getByRole('button', { name: 'Iniciar Geração' }).waitFor();
      await audit.check('narração gerada');
      await localPanel(page).getByRole('button', { name: 'Iniciar Geração' }).click();
      const failure = page.getByRole('alert').filter({ hasText: 'Falha simulada na geração.' });
      await failure.waitFor();
      await audit.check('geração com erro');
      expect(audit.findings).toEqual(audit.clean());
      await page.context().close();
    },
    SLOW,
  );

  test(
    'the clone, clone-saving and voice-design tabs, with a refused reference',
    async () => {
      const page = await openLocalApp(theme);
      const audit = new Audit(page);
      await tab(page, 'Clonar voz (local)').click();
      await page
        .locator('#clone-reference-audio')
        .setInputFiles({ name: 'nota.txt', mimeType: 'text/plain', buffer: Buffer.from('não é áudio') });
      const refusal = page.getByRole('region', { name: 'Clonagem de Voz' }).getByRole('alert');
      await refusal.waitFor();
      await page
        .getByRole('group', { name: 'Selecionar áudio de referência' })
        .getByRole('button', { name: 'Arraste ou clique para selecionar' })
        .waitFor();
      await audit.check('clonar: arquivo recusado');
      await page.getByRole('tab', { name: 'Gravar agora' }).click();
      await audit.check('clonar: gravar agora');

      await tab(page, 'Salvar voz clonada').click();
      await page.locator('#template-reference-audio').waitFor({ state: 'attached' });
      await audit.check('salvar voz clonada');
      await tab(page, 'Criar voz por descrição').click();
      await page.getByRole('region', { name: 'Vozes criadas' }).waitFor();
      await audit.check('criar voz por descrição');
      expect(audit.findings).toEqual(audit.clean());
      await page.context().close();
    },
    SLOW,
  );

  test(
    'the local errors look like errors, not like the notices that report progress',
    async () => {
      const page = await openLocalApp(theme, {
        generation: { answers: [{ status: 500, detail: 'Falha simulada na geração.' }] },
      });
      await page.getByRole('textbox', { name: 'Texto para gerar' }).fill('Olá.');
      await localPanel(page).getByRole('button', { name: 'Iniciar Geração' }).click();
      const pageError = await tone(page.getByRole('alert').filter({ hasText: 'Falha simulada na geração.' }));
      await tab(page, 'Clonar voz (local)').click();
      await page
        .locator('#clone-reference-audio')
        .setInputFiles({ name: 'nota.txt', mimeType: 'text/plain', buffer: Buffer.from('não é áudio') });
      const refusal = await tone(page.getByRole('region', { name: 'Clonagem de Voz' }).getByRole('alert'));
      await page.screenshot({ path: path.join(shots, `clone-refused-file-${theme}.png`) });
      // the grey box of the panels' notices, drawn by the page's own rules
      const notice = await page.evaluate(() => {
        const probe = document.createElement('p');
        probe.className = 'rounded-xl border border-border bg-surface-hover dark:bg-surface-hover/40';
        document.body.append(probe);
        const style = getComputedStyle(probe);
        const colours = { border: style.borderTopColor, background: style.backgroundColor };
        probe.remove();
        return colours;
      });
      expect(refusal).toEqual(pageError);
      expect(pageError.border).not.toBe(notice.border);
      expect(pageError.background).not.toBe(notice.background);
      await page.context().close();
    },
    SLOW,
  );

  test(
    'the model dialog and the status panel',
    async () => {
      const page = await openLocalApp(theme);
      const audit = new Audit(page);
      await page.getByRole('button', { name: 'Modelos locais' }).click();
      const dialog = page.getByRole('dialog', { name: 'Escolher modelo local' });
      await dialog.waitFor();
      await audit.check('modelos locais');
      await dialog.getByRole('button', { name: 'Depois' }).click();
      await dialog.waitFor({ state: 'detached' });
      await page.locator('header button[aria-controls="runtime-details-panel"]').click();
      await page.locator('#runtime-details-panel').waitFor();
      await audit.check('status e diagnóstico');
      expect(audit.findings).toEqual(audit.clean());
      await page.context().close();
    },
    SLOW,
  );

  test(
    'the key dialog, both emotion pages and the batch page with a refused script',
    async () => {
      const page = await openCloudPage(session, gemini.standin, { theme, keys: [KEY] });
      const audit = new Audit(page);
      await page.locator('header button', { hasText: 'Configurações' }).click();
      const dialog = page.getByRole('dialog', { name: 'Configurações do Gemini' });
      await dialog.waitFor();
      await audit.check('chaves do Gemini');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });

      await tab(page, 'Emotion TTS 1.0').click();
      await runUntilVisible(page, page.getByRole('heading', { name: 'Emotion TTS — Texto para voz com emoções' }));
      await page.getByText('Restaurando seu roteiro, ajustes e histórico locais…').waitFor({ state: 'detached' });
      await page.getByRole('img', { name: QUOTA_NOTICE }).waitFor();
      await audit.check('emotion tts 1.0');
      await page.getByRole('button', { name: 'Voltar ao menu' }).click();

      await tab(page, 'Emotion TTS 2.0').click();
      await runUntilVisible(page, page.getByRole('heading', { name: 'Emotion TTS 2.0' }));
      await audit.check('emotion tts 2.0');
      await page.getByRole('button', { name: 'Menu' }).click();

      await tab(page, 'Voz Gemini (nuvem)').click();
      await runUntilVisible(page, page.getByRole('heading', { name: '🎤 Escolha sua Voz' }));
      await page.locator('input[type=file]').setInputFiles([
        { name: 'roteiro.txt', mimeType: 'text/plain', buffer: Buffer.from('Era uma vez um roteiro.') },
        { name: 'capitulo.docx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') },
      ]);
      await page.getByRole('list', { name: 'Roteiros carregados' }).waitFor();
      await page.getByRole('alert').filter({ hasText: 'capitulo.docx' }).waitFor();
      await page.getByRole('img', { name: QUOTA_NOTICE }).waitFor();
      await page.getByRole('button', { name: 'Carregar roteiros' }).waitFor();
      await audit.check('lote');
      expect(audit.findings).toEqual(audit.clean());
      await page.context().close();
    },
    SLOW,
  );
});
