// The model side of the interface in Chromium, against the stand-in backend
// with the page's clock paused: the polls, the model dialog and its
// downloads, a profile switch and the GPU choice.
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener } from '../support/app-opener';
import { runUntil } from '../support/page-clock';
import { buildDir } from '../support/paths';

const app = appOpener(appInChromium());
const shots = path.join(buildDir, 'screenshots');

// The stand-in backend with the scenario, the host's bridge answering the
// start with it.
const openApp = (
  scenario: object,
  { theme = 'light' as 'light' | 'dark', stored = {} as Record<string, string> } = {},
) => app.open({ scenario, theme, stored });

const dialog = (page: Page) => page.getByRole('dialog', { name: 'Escolher modelo local' });
const bar = (page: Page) => page.getByRole('progressbar', { name: 'Progresso do download do modelo' });
const gets = (path: string) =>
  app.backend.requests().filter((request) => request.method === 'GET' && request.path === path);
const posts = (path: string) =>
  app.backend.requests().filter((request) => request.method === 'POST' && request.path === path);

// Moves the page's clock one poll period on and lets the answers arrive:
// for the steps of a download, each shown before its next read is due,
// where moving the clock on further would skip one.
async function tick(page: Page, ms: number, until: () => Promise<unknown>) {
  await page.clock.runFor(ms);
  await until();
}

describe('the model dialog', () => {
  test('opens by itself once while the model is missing, and downloads a profile to the end', async () => {
    const page = await openApp({ model: { profiles: { q8_native: { installed: false } }, downloads: [{ steps: 3 }] } });
    // The first status run went out before the start's address was known.
    await runUntil(page, () => dialog(page).isVisible(), 5000);
    expect(gets('/model/status').length).toBeGreaterThanOrEqual(1);
    expect(gets('/health').length).toBeGreaterThanOrEqual(1);
    await page.screenshot({ path: path.join(shots, 'model-dialog-missing-light.png') });

    await dialog(page).getByRole('button', { name: 'Depois' }).click();
    await page.getByRole('tab', { name: 'Clonar voz (local)' }).click();
    await page.getByRole('tab', { name: 'Texto para voz (local)' }).click();
    // read once a status run has been answered since: the poll starts a run
    // only after the one before it, so two more runs ask after the first is over
    const reads = gets('/model/status').length;
    await runUntil(page, async () => gets('/model/status').length >= reads + 2, 5000);
    expect(await dialog(page).count()).toBe(0);

    await page.getByRole('button', { name: 'Modelos locais' }).click();
    // The download's answer, then at once the first progress read.
    await dialog(page).getByRole('button', { name: 'Baixar Leve' }).click();
    await dialog(page).getByText('Baixando Leve: arquivo 2 de 3.').waitFor();
    expect(posts('/model/download').map((request) => request.query)).toEqual([{ profile: 'q8_native' }]);
    await expect(bar(page).getAttribute('aria-valuenow')).resolves.toBe('33');
    await expect(dialog(page).getByText('233.3 MB / 700.0 MB').count()).resolves.toBe(1);
    const downloading = dialog(page).getByRole('button', { name: 'Baixando Leve' });
    await expect(downloading.isDisabled()).resolves.toBe(true);
    await expect(downloading.locator('.animate-spin').count()).resolves.toBe(1);
    await page.screenshot({ path: path.join(shots, 'model-dialog-downloading-light.png') });

    await tick(page, 1000, () => dialog(page).getByText('Baixando Leve: arquivo 3 de 3.').waitFor());
    await expect(bar(page).getAttribute('aria-valuenow')).resolves.toBe('67');
    await tick(page, 1000, () => dialog(page).getByText('Validando arquivos de Leve.').waitFor());
    await expect(bar(page).getAttribute('aria-valuenow')).resolves.toBe('100');
    await tick(page, 1000, () => dialog(page).getByText('Instalando Leve.').waitFor());
    await tick(page, 1000, () => dialog(page).getByText('Leve pronto para uso.').waitFor());
    await dialog(page).getByRole('button', { name: 'Leve pronto' }).waitFor();
    const progressReads = gets('/model/download/progress').length;
    await tick(page, 3000, async () => expect(gets('/model/download/progress')).toHaveLength(progressReads));
    await page.context().close();
  });

  test('in the dark theme, with a paused download to resume', async () => {
    const page = await openApp(
      {
        model: {
          profiles: { q8_native: { installed: false } },
          downloads: [{ steps: 4, end: 'paused', end_after_step: 2 }, { steps: 4 }],
        },
      },
      { theme: 'dark' },
    );
    await runUntil(page, () => dialog(page).isVisible(), 5000);
    await dialog(page).getByRole('button', { name: 'Baixar os dois modelos' }).click();
    await dialog(page).getByText('Baixando Leve + Alta qualidade: arquivo 2 de 7.').waitFor();
    await tick(page, 1000, () => dialog(page).getByText('Download de Leve + Alta qualidade pausado.').waitFor());
    await dialog(page).getByText('O download foi interrompido.', { exact: false }).waitFor();
    // Style changes end their (reduced-motion) transitions on the page's clock.
    await page.clock.runFor(20);
    await page.screenshot({ path: path.join(shots, 'model-dialog-paused-dark.png') });
    await dialog(page).getByRole('button', { name: 'Retomar download' }).click();
    await dialog(page).getByText('Baixando Leve + Alta qualidade: arquivo 6 de 7.').waitFor();
    expect(posts('/model/download').map((request) => request.query)).toEqual([
      { profiles: 'q8_native,f16_native' },
      { profiles: 'q8_native,f16_native' },
    ]);
    await page.context().close();
  });

  test('a backend that disappears mid-download leaves no running spinner', async () => {
    const page = await openApp({
      model: { profiles: { q8_native: { installed: false } }, downloads: [{ steps: 4, exit_at_step: 2 }] },
    });
    await runUntil(page, () => dialog(page).isVisible(), 5000);
    await dialog(page).getByRole('button', { name: 'Baixar Leve' }).click();
    await page.waitForFunction(
      () => document.querySelector('[role=progressbar]')?.getAttribute('aria-valuenow') === '25',
    );
    await expect(dialog(page).locator('.animate-spin').count()).resolves.toBeGreaterThan(0);
    // The progress read that finds the backend gone, then a status run that
    // says so; either may still be on its way when the clock moves on.
    await runUntil(page, () =>
      dialog(page).getByText('Prepare o motor local antes de baixar este modelo.').isVisible(),
    );
    await expect.poll(() => dialog(page).locator('.animate-spin').count()).toBe(0);
    await page.context().close();
  });
});

describe('profile switch and GPU choice', () => {
  test('choosing "Alta qualidade" loads it in the backend', async () => {
    const page = await openApp({ model: { profiles: { f16_native: { installed: true } } } });
    const choice = page.getByRole('combobox', { name: 'Qualidade do modelo' });
    const reads = () => gets('/model/status').length;
    // the first status poll that reaches the stand-in (a slow machine may
    // see the start's own run come first)
    await runUntil(page, async () => reads() >= 1, 5000);
    const before = reads();
    await choice.selectOption({ label: 'Alta qualidade' });
    await expect.poll(() => page.evaluate(() => localStorage.getItem('morvane_model_profile'))).toBe('f16_native');
    // The backend is settled: the load is asked for at once, answered 202.
    await expect.poll(() => posts('/model/load').length).toBe(1);
    expect(posts('/model/load')[0].query).toEqual({ profile: 'f16_native', ggml_backend: '', force_reload: 'true' });
    await expect.poll(() => choice.isDisabled()).toBe(true);
    // The backend says it loads for two status reads, 500 ms apart on the
    // page's clock; the clock moves on until the switch is over.
    await expect
      .poll(async () => {
        await page.clock.runFor(100);
        return choice.isDisabled();
      })
      .toBe(false);
    expect(reads() - before).toBeGreaterThanOrEqual(5);
    await expect(choice.inputValue()).resolves.toBe('f16_native');
    expect(posts('/model/load')).toHaveLength(1);
    await page.context().close();
  });

  test('choosing another GPU posts the switch with its CUDA index', async () => {
    const gpus = [
      {
        index: 0,
        name: 'NVIDIA GeForce RTX 4060',
        vendor: 'nvidia',
        vram_gb: 8,
        cuda_index: 0,
        pytorch_cuda_available: true,
      },
      {
        index: 1,
        name: 'NVIDIA RTX A2000',
        vendor: 'nvidia',
        vram_gb: 12,
        cuda_index: 1,
        capability_candidates: ['pytorch_cuda'],
      },
    ];
    // The choice is part of the advanced settings' technical details.
    const page = await openApp(
      { model: { ggml_backend: 'CUDA0' }, gpus: { list: gpus, selected_cuda_index: 0 } },
      { stored: { morvane_generation_settings_level: 'advanced' } },
    );
    const choice = page.getByRole('combobox', { name: 'GPU física' });
    await page
      .getByRole('region', { name: 'Configurações de geração' })
      .getByRole('button', { name: 'Detalhes' })
      .click();
    await runUntil(page, () => choice.isVisible(), 5000);
    await expect
      .poll(() => choice.locator('option').allTextContents())
      .toEqual(['NVIDIA - NVIDIA GeForce RTX 4060 - 8.0 GB', 'NVIDIA - NVIDIA RTX A2000 - 12.0 GB']);
    await choice.selectOption('1');
    await page.getByText('GPU manual selecionada: NVIDIA RTX A2000.').waitFor();
    expect(posts('/device/switch').map((request) => request.query)).toEqual([{ target: 'cuda', index: '1' }]);
    await page.context().close();
  });
});
