// The preparation stages and the status panel in Chromium, against the
// stand-in bridge and the stand-in backend, with the page's clock paused:
// each stage's action, a stored start-up issue, the report on the
// clipboard, and the clearing of this device's data.
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener } from '../support/app-opener';
import { runUntil } from '../support/page-clock';
import { buildDir } from '../support/paths';

declare global {
  interface Window {
    // the texts the chip and the stages showed
    __seen: { chip: string[]; stages: string[] };
  }
}

const app = appOpener(appInChromium());
const shots = path.join(buildDir, 'screenshots');

type Theme = 'light' | 'dark';

interface OpenOptions {
  theme?: Theme;
  stored?: Record<string, string>;
  // the start is answered at once with the stand-in; else the test settles it
  answerStart?: boolean;
  clipboard?: boolean;
  viewport?: { width: number; height: number };
}

const startReply = () => ({
  port: app.backend.port,
  base_url: app.backend.url,
  source: 'custom_env',
  backend_code_version: null,
});

const openApp = (scenario: object, { clipboard = false, ...options }: OpenOptions = {}) =>
  app.open({ scenario, ...options, permissions: clipboard ? ['clipboard-read', 'clipboard-write'] : [] });

const stages = (page: Page) => page.locator('section[aria-live="polite"]');
// label, state and message of each stage card, in order
const stageCards = (page: Page) =>
  stages(page)
    .locator('li[data-state]')
    .evaluateAll((cards) =>
      cards.map((card) => [
        card.querySelector('span')!.textContent,
        card.getAttribute('data-state'),
        card.querySelector('p')!.textContent,
      ]),
    );
const panel = (page: Page) => page.locator('#runtime-details-panel');
const chip = (page: Page) => page.locator('header button[aria-controls="runtime-details-panel"]');
const starts = (page: Page) =>
  page.evaluate(() => window.__standin.calls.filter((call) => call.command === 'start_backend').length as number);
const waitForStart = (page: Page, count = 1) =>
  page.waitForFunction((expected) => window.__standin.pendingStarts() === expected, count);
const settleStart = (page: Page, outcome: { value?: unknown; error?: unknown }) =>
  page.evaluate((result) => window.__standin.settleStart(result), outcome);
const emitProgress = (page: Page, record: unknown) =>
  page.evaluate((payload) => window.__standin.emit('backend-runtime-download-progress', payload), record);
const requests = (method: string, path: string) =>
  app.backend.requests().filter((request) => request.method === method && request.path === path);

const online = (page: Page) => runUntil(page, async () => (await chip(page).textContent()) === ' Pronto');

const startFailure = 'Falha ao baixar runtime: HTTP 503\nLogs recentes:\n\t[stderr] sem rede';
const runtimeDownload = {
  status: 'downloading',
  downloaded_bytes: 26_214_400,
  total_bytes: 104_857_600,
  message: 'Baixando motor local',
  source: 'runtime_on_demand_download',
  artifact: 'runtime',
};
const codeDownload = {
  ...runtimeDownload,
  downloaded_bytes: 52_428_800,
  message: 'Baixando atualização interna',
  artifact: 'backend_code',
};

describe('the preparation stages', () => {
  test('the engine stage follows the download, fails with the start, and its action starts the backend again', async () => {
    const page = await openApp({}, { answerStart: false });
    await waitForStart(page);
    await emitProgress(page, runtimeDownload);
    await expect
      .poll(() => stageCards(page))
      .toEqual([
        ['Motor local', 'active', 'Baixando e verificando o motor local...'],
        ['Atualização interna', 'pending', 'Aguardando verificação.'],
        ['Voz local', 'pending', 'Escolha uma qualidade para baixar.'],
        ['Transcrição', 'optional', 'Opcional neste modo.'],
      ]);
    await expect
      .poll(() => stages(page).getByRole('progressbar', { name: 'Motor local' }).getAttribute('aria-valuenow'))
      .toBe('25');

    await settleStart(page, { error: startFailure });
    await stages(page).getByRole('heading', { name: 'O preparo precisa de atenção' }).waitFor();
    await expect
      .poll(async () => (await stageCards(page)).slice(0, 2))
      .toEqual([
        ['Motor local', 'error', 'Não foi possível preparar o motor local.'],
        ['Atualização interna', 'pending', 'Aguardando o motor local.'],
      ]);
    await stages(page).getByRole('button', { name: 'Tentar esta etapa' }).click();
    await waitForStart(page);
    expect(await starts(page)).toBe(2);
    await settleStart(page, { value: startReply() });
    // Online with the model loaded: every stage is ready or optional.
    await online(page);
    await runUntil(page, async () => (await stages(page).count()) === 0);
    await page.context().close();
  });

  test('a code payload that cannot be applied leaves the engine ready, puts the update in error, and its action retries the start', async () => {
    const page = await openApp({}, { answerStart: false });
    await waitForStart(page);
    await emitProgress(page, codeDownload);
    await expect
      .poll(async () => (await stageCards(page)).slice(0, 2))
      .toEqual([
        ['Motor local', 'ready', 'Motor local pronto.'],
        ['Atualização interna', 'active', 'Aplicando a atualização interna...'],
      ]);
    await expect
      .poll(() => stages(page).getByRole('progressbar', { name: 'Atualização interna' }).getAttribute('aria-valuenow'))
      .toBe('50');

    // The start's failure turns the running record into an error record.
    await settleStart(page, { error: 'Falha ao aplicar atualizacao interna: assinatura invalida' });
    await stages(page).getByRole('heading', { name: 'O preparo precisa de atenção' }).waitFor();
    await expect
      .poll(async () => (await stageCards(page)).slice(0, 2))
      .toEqual([
        ['Motor local', 'ready', 'Motor local pronto.'],
        ['Atualização interna', 'error', 'A atualização interna não pôde ser aplicada.'],
      ]);
    await stages(page).getByRole('button', { name: 'Tentar esta etapa' }).click();
    await waitForStart(page);
    expect(await starts(page)).toBe(2);
    await page.context().close();
  });

  test('a missing voice model is chosen through the model dialog', async () => {
    const page = await openApp({ model: { profiles: { q8_native: { installed: false } }, loaded: false } });
    const dialog = page.getByRole('dialog', { name: 'Escolher modelo local' });
    await runUntil(page, () => dialog.isVisible());
    await dialog.getByRole('button', { name: 'Depois' }).click();
    await expect
      .poll(() => stageCards(page))
      .toEqual([
        ['Motor local', 'ready', 'Motor local pronto.'],
        ['Atualização interna', 'ready', 'Atualização interna pronta.'],
        ['Voz local', 'pending', 'Escolha uma qualidade para baixar.'],
        ['Transcrição', 'optional', 'Opcional neste modo.'],
      ]);
    await stages(page).getByRole('button', { name: 'Escolher qualidade' }).click();
    await dialog.waitFor();
    await page.context().close();
  });

  test('a transcription model in error is prepared again by its action', async () => {
    const stored = { morvane_app_preferences_v1: JSON.stringify({ version: 1, lastMode: 'clone' }) };
    const page = await openApp({ transcription: { status_http: 503 } }, { stored });
    await runUntil(page, async () => (await stageCards(page))[3]?.[1] === 'error');
    await expect
      .poll(() => stageCards(page))
      .toEqual([
        ['Motor local', 'ready', 'Motor local pronto.'],
        ['Atualização interna', 'ready', 'Atualização interna pronta.'],
        ['Voz local', 'ready', 'Modelo de voz pronto.'],
        ['Transcrição', 'error', 'A transcrição local precisa ser reparada.'],
      ]);
    expect(requests('POST', '/transcription/model/download')).toHaveLength(0);
    await stages(page).getByRole('button', { name: 'Tentar esta etapa' }).click();
    await expect.poll(() => requests('POST', '/transcription/model/download').length).toBe(1);
    // Queued: waiting, no longer in error.
    await expect
      .poll(async () => (await stageCards(page))[3])
      .toEqual(['Transcrição', 'pending', 'Disponível quando você solicitar.']);
    await page.context().close();
  });
});

describe('a successful start', () => {
  test('goes from "Preparando Morvane" to "Pronto" without showing a failure on the way', async () => {
    const page = await openApp({}, { answerStart: false });
    await waitForStart(page);
    // Every text the chip shows and every heading of the stages panel, as
    // they come.
    await page.evaluate(() => {
      const seen = { chip: [] as string[], stages: [] as string[] };
      window.__seen = seen;
      const note = () => {
        const chip =
          document.querySelector('header button[aria-controls="runtime-details-panel"]')?.textContent?.trim() ?? '';
        if (seen.chip[seen.chip.length - 1] !== chip) seen.chip.push(chip);
        for (const heading of document.querySelectorAll('section[aria-live="polite"] h2')) {
          if (!seen.stages.includes(heading.textContent!)) seen.stages.push(heading.textContent!);
        }
      };
      note();
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await settleStart(page, { value: startReply() });
    // The status poll has answered from the new address: the update stage
    // is ready, or every stage is and the panel has gone.
    await expect.poll(async () => (await stageCards(page))[1]?.[1] ?? 'ready').toBe('ready');
    await runUntil(page, async () => (await chip(page).textContent()) === ' Pronto', 500);
    const seen = await page.evaluate(() => window.__seen);
    expect(seen.chip).toEqual(['Preparando Morvane', 'Pronto']);
    expect(seen.stages).not.toContain('O preparo precisa de atenção');
    await page.context().close();
  });

  test('answered after 2 s never reads "Backend indisponivel" from the page’s first paint to "Pronto"', async () => {
    // Every chip text and stage heading from the document's start.
    const watch = (page: Page) =>
      page.addInitScript(() => {
        const seen = { chip: [] as string[], stages: [] as string[] };
        window.__seen = seen;
        const note = () => {
          const chip = document
            .querySelector('header button[aria-controls="runtime-details-panel"]')
            ?.textContent?.trim();
          if (chip && seen.chip[seen.chip.length - 1] !== chip) seen.chip.push(chip);
          for (const heading of document.querySelectorAll('section[aria-live="polite"] h2')) {
            if (!seen.stages.includes(heading.textContent!)) seen.stages.push(heading.textContent!);
          }
        };
        new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true });
      });
    const page = await app.open({ scenario: {}, seedTheme: false, beforeLoad: watch, bridge: { startDelayMs: 2000 } });
    await chip(page).waitFor();
    await runUntil(page, async () => (await chip(page).textContent()) === ' Pronto', 500);
    const seen = await page.evaluate(() => window.__seen);
    expect(seen.chip).not.toContain('Backend indisponivel');
    expect(seen.chip.at(-1)).toBe('Pronto');
    expect(seen.stages).not.toContain('O preparo precisa de atenção');
    await page.context().close();
  });
});

const storedIssue = {
  code: 'BACKEND_PACKAGE_DOWNLOAD_FAILED',
  severity: 'error',
  title: 'Falha ao baixar recursos locais',
  message: 'O download do motor local não terminou.',
  details: startFailure,
  solution: ['Verifique sua conexão com a internet.', 'Tente novamente.'],
  logs: ['Falha ao baixar runtime: HTTP 503', 'Logs recentes:', '[stderr] sem rede'],
  created_at: '2026-04-30T09:00:00.000Z',
};

describe('the status panel', () => {
  test('a stored start-up issue opens the panel with its suggestions and details, and can be marked resolved', async () => {
    const page = await openApp(
      {},
      { answerStart: false, stored: { morvane_backend_startup_issue: JSON.stringify(storedIssue) } },
    );
    await panel(page).waitFor();
    expect(await chip(page).getAttribute('aria-expanded')).toBe('true');
    const card = panel(page).locator('li').filter({ hasText: storedIssue.title });
    await expect(card.locator('ol > li').allTextContents()).resolves.toEqual(storedIssue.solution);
    const details = card.locator('details');
    await expect(details.evaluate((element: HTMLDetailsElement) => element.open)).resolves.toBe(false);
    await details.getByText('Detalhes técnicos').click();
    await expect(details.locator('code').textContent()).resolves.toBe(storedIssue.code);
    await expect(details.locator('pre').textContent()).resolves.toBe(storedIssue.logs.join('\n'));

    await card.getByRole('button', { name: 'Marcar como resolvido' }).click();
    await panel(page).getByText('Nenhum aviso ativo no momento.').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('morvane_backend_startup_issue'))).toBeNull();
    await page.context().close();
  });

  test('the report lands on the clipboard with the backend’s issues and checks, and carries no credential', async () => {
    const bearer = 'tok-9f8e7d6c5b4a';
    const diagnostics = {
      issues: [
        {
          code: 'FFMPEG_MISSING',
          severity: 'warning',
          title: 'FFmpeg ausente',
          message: 'O MP3 não estará disponível.',
          details: `MORVANE_BACKEND_RUNTIME_BEARER=${bearer}`,
          solution: ['Reinstale o Morvane.'],
          logs: [`GET /runtime?token=${bearer}`],
        },
      ],
      checks: { ffmpeg: 'missing', model_profiles: { q8_native: 'installed' } },
    };
    const page = await openApp({ diagnostics }, { clipboard: true });
    await online(page);
    await chip(page).click();
    await runUntil(page, () => panel(page).getByText('FFmpeg ausente').isVisible());
    const now = await page.evaluate(() => new Date().toISOString());
    await panel(page).getByRole('button', { name: 'Copiar relatório' }).click();
    await expect
      .poll(() => page.evaluate(() => navigator.clipboard.readText()))
      .toBe(
        [
          `Morvane diagnostics - ${now}`,
          'Backend online: true',
          '',
          '[WARNING] FFMPEG_MISSING - FFmpeg ausente',
          'O MP3 não estará disponível.',
          'Detalhes: MORVANE_BACKEND_RUNTIME_BEARER=[oculto]',
          'Solucoes sugeridas:',
          '1. Reinstale o Morvane.',
          'Logs:',
          '- GET /runtime?token=[oculto]',
          '',
          'Checks:',
          '{',
          '  "ffmpeg": "missing",',
          '  "model_profiles": {',
          '    "Leve": "installed"',
          '  }',
          '}',
        ].join('\n'),
      );
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.context().close();
  });

  test('a refused clipboard write shows its message and leaves the panel as it was', async () => {
    const page = await openApp({});
    // the panel is compared before and after: read once the polls have drawn it
    await online(page);
    // Both ways to the clipboard refuse, as a locked-down system does.
    await page.evaluate(() => {
      Object.defineProperty(navigator, 'clipboard', {
        value: { writeText: () => Promise.reject(new DOMException('recusado', 'NotAllowedError')) },
      });
      document.execCommand = () => false;
    });
    await chip(page).click();
    const before = await panel(page).innerHTML();
    await panel(page).getByRole('button', { name: 'Copiar relatório' }).click();
    const alert = page.getByRole('alert');
    await alert.waitFor();
    await expect(alert.textContent()).resolves.toBe('Nao foi possivel copiar diagnostico automaticamente.');
    expect(await panel(page).innerHTML()).toBe(before);
    expect(await page.locator('textarea[readonly]').count()).toBe(0);
    await page.context().close();
  });

  test('"Limpar dados locais" asks first, then removes exactly its three keys and puts the page back to its defaults', async () => {
    const stored = {
      morvane_app_preferences_v1: JSON.stringify({
        version: 1,
        lastMode: 'clone',
        speed: 1.5,
        numStep: 48,
        textDraft: 'rascunho',
      }),
      morvane_generation_settings_level: 'advanced',
      morvane_voice_use_consent_v1: 'true',
      morvane_emotion_tts_draft_v1: 'rascunho da nuvem',
    };
    const page = await openApp({}, { stored, theme: 'dark' });
    await runUntil(page, async () => (await chip(page).textContent())?.includes('Pronto') ?? false);
    await chip(page).click();
    const asked: string[] = [];
    const removals = () => page.evaluate(() => [...window.__standin.removals] as string[]);
    const clear = panel(page).getByRole('button', { name: 'Limpar dados locais' });

    page.once('dialog', (dialog) => {
      asked.push(`${dialog.type()}: ${dialog.message()}`);
      void dialog.dismiss();
    });
    const values = () =>
      page.evaluate(() =>
        Object.fromEntries(
          Object.keys(localStorage)
            .sort()
            .map((key) => [key, localStorage.getItem(key)]),
        ),
      );
    const before = await values();
    // eslint-disable-next-line @typescript-eslint/no-unused-vars -- taken out to leave the others
    const { morvane_app_preferences_v1: _written, ...others } = stored;
    expect(before).toMatchObject({
      ...others,
      theme: 'dark',
      morvane_model_profile: 'q8_native',
      morvane_backend_port: String(app.backend.port),
    });
    const removedBefore = (await removals()).length;
    await clear.click();
    expect(asked).toEqual(['confirm: Limpar rascunhos, arquivos temporários e preferências deste dispositivo?']);
    expect((await removals()).slice(removedBefore)).toEqual([]);
    expect(await values()).toEqual(before);
    await page.getByRole('tab', { name: 'Clonar voz (local)', selected: true }).waitFor();

    page.once('dialog', (dialog) => void dialog.accept());
    await clear.click();
    await page.getByRole('tab', { name: 'Texto para voz (local)', selected: true }).waitFor();
    expect((await removals()).slice(removedBefore)).toEqual([
      'morvane_app_preferences_v1',
      'morvane_model_profile',
      'morvane_generation_settings_level',
    ]);
    // Everything else stays. A changed value is saved again at once (the
    // settings level), an unchanged one is not (the model profile), and the
    // preferences are saved 250 ms later.
    // eslint-disable-next-line @typescript-eslint/no-unused-vars -- taken out to leave the kept ones
    const { morvane_app_preferences_v1: _preferences, morvane_model_profile: _profile, ...kept } = before;
    expect(await values()).toEqual({ ...kept, morvane_generation_settings_level: 'basic' });
    await page.clock.runFor(250);
    expect(JSON.parse((await values()).morvane_app_preferences_v1)).toEqual({
      version: 1,
      lastMode: 'tts',
      synthesisLang: '',
      modelProfile: 'q8_native',
      speed: 1,
      numStep: 32,
      guidanceScale: 1.5,
      pitchShift: 0,
      voiceFilter: 'todos',
      textDraft: '',
    });
    await expect(page.getByRole('textbox', { name: 'Texto para gerar' }).inputValue()).resolves.toBe('');
    await page.context().close();
  });

  test('a diagnostics answer with unknown severities, missing fields and huge logs renders without breaking the panel', async () => {
    const logs = Array.from({ length: 3000 }, (_, n) => `linha ${n} ${'x'.repeat(300)}`);
    const diagnostics = {
      issues: [
        { code: 'STRANGE', severity: 'catastrophic', title: 'Algo estranho', message: 'Sem categoria.', logs },
        { code: 'BARE' },
        { severity: 'error', title: 'Sem código' },
        'não é um aviso',
        {
          code: 'NOTE',
          severity: 7,
          title: 'Severidade numérica',
          solution: 'não é uma lista',
          details: { nested: true },
        },
      ],
      checks: ['não é um objeto'],
    };
    const page = await openApp({ diagnostics }, { clipboard: true });
    await online(page);
    await chip(page).click();
    const cards = panel(page).locator('xpath=./ul/li');
    await runUntil(page, async () => (await cards.count()) === 3);
    await expect(cards.locator('xpath=./p[1]').allTextContents()).resolves.toEqual([
      '',
      'Severidade numérica',
      'Algo estranho',
    ]);
    // an unknown severity is told apart only by its icon, the one for information
    await expect(cards.nth(2).locator('svg').first().getAttribute('class')).resolves.toContain('lucide-info');
    const box = await panel(page).boundingBox();
    expect(box!.width).toBeLessThanOrEqual(1100);
    await panel(page).getByRole('button', { name: 'Copiar relatório' }).click();
    await expect
      .poll(async () => (await page.evaluate(() => navigator.clipboard.readText())).split('\n').length)
      .toBeGreaterThan(3000);
    expect(await page.getByRole('alert').count()).toBe(0);
    await page.context().close();
  });
});

describe('screenshots', () => {
  test.each<Theme>(['light', 'dark'])(
    'the stages while an update is applied, then a failed start with the panel, %s',
    async (theme) => {
      const page = await openApp({}, { theme, answerStart: false });
      await waitForStart(page);
      await emitProgress(page, codeDownload);
      await page.clock.runFor(20);
      await stages(page).screenshot({ path: path.join(shots, `stages-applying-update-${theme}.png`) });

      await emitProgress(page, runtimeDownload);
      await settleStart(page, { error: startFailure });
      await panel(page).waitFor();
      await panel(page)
        .locator('details')
        .first()
        .evaluate((element: HTMLDetailsElement) => (element.open = true));
      await page.clock.runFor(20);
      await page.setViewportSize({ width: 1100, height: 1500 });
      await page.screenshot({ path: path.join(shots, `status-panel-failed-start-${theme}.png`), fullPage: true });
      await page.context().close();
    },
  );
});
