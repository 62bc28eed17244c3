// The clone tab in Chromium against the stand-in backend, with the page's
// clock paused: a refused file and a reference taken from the project's
// fixtures, its transcription through the model's preparation, the consent
// that a generation waits for, and the form the stand-in receives (it
// refuses a reference that is not 24 kHz mono 16-bit WAV).
import path from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';

import { appInChromium } from '../support/app-in-chromium';
import { appOpener } from '../support/app-opener';
import { runUntil } from '../support/page-clock';
import { buildDir } from '../support/paths';
import { fixture, referenceFixtures } from '../support/reference-fixtures';

beforeAll(() => referenceFixtures(), 300_000);
const app = appOpener(appInChromium());
const shots = path.join(buildDir, 'screenshots');
const TRANSCRIPT = 'Esta é a minha voz de referência.';
const CONSENT = 'Confirmo que esta voz é minha ou que tenho autorização da pessoa para usá-la nesta clonagem.';

async function openCloneTab(scenario: object, theme: 'light' | 'dark' = 'light'): Promise<Page> {
  const page = await app.open({ scenario, theme, viewport: { width: 1100, height: 1000 }, firstPoll: true });
  await page.getByRole('tab', { name: 'Clonar voz (local)' }).click();
  await panel(page).waitFor();
  return page;
}

const panel = (page: Page) => page.getByRole('region', { name: 'Clonagem de Voz' });
const pick = (page: Page, name: string) => page.locator('#clone-reference-audio').setInputFiles(fixture(name));
const transcriptBox = (page: Page) => page.getByRole('textbox', { name: 'Transcrição do áudio de referência' });
const generateButton = (page: Page) =>
  page.getByRole('region', { name: 'Iniciar Processo' }).getByRole('button', { name: 'Iniciar Geração' });
const bodies = (pathname: string) => app.backend.bodies().filter((body) => body.path === pathname);
const fieldNames = (pathname: string) => bodies(pathname).map((body) => body.form!.map(([name]) => name));

describe('the clone tab', () => {
  test('a reference transcribed, the consent asked for before anything is sent, and the clone generated', async () => {
    const page = await openCloneTab({ transcription: { steps: 1, transcripts: [{ text: `  ${TRANSCRIPT} ` }] } });

    // A refused file leaves no reference and says why.
    await pick(page, 'silent.wav');
    await panel(page).getByRole('alert').filter({ hasText: 'voz suficiente' }).waitFor();
    expect(await panel(page).locator('audio').count()).toBe(0);

    await transcriptBox(page).fill('digitado antes');
    await pick(page, 'speech-3.1.wav');
    await panel(page).getByText('3.1s · Amostra pronta para uso', { exact: true }).waitFor();
    await expect.poll(() => panel(page).getByRole('alert').count()).toBe(0);
    // A new reference keeps what was typed.
    expect(await transcriptBox(page).inputValue()).toBe('digitado antes');

    // The model is prepared first, then the transcript replaces the box.
    await panel(page).getByRole('button', { name: 'Transcrever audio' }).click();
    await panel(page).getByRole('button', { name: 'Transcrevendo...' }).waitFor();
    await runUntil(page, async () => (await transcriptBox(page).inputValue()) === TRANSCRIPT, 1200);
    await panel(page).getByRole('button', { name: 'Transcrever audio' }).waitFor();
    const [transcription] = bodies('/transcribe/reference-audio');
    expect(transcription.form).toEqual([
      ['ref_audio', { filename: 'speech-3.1.wav', content_type: 'audio/wav', size: 44 + 3.1 * 24_000 * 2 }],
    ]);

    await page.getByRole('textbox', { name: 'Texto para gerar' }).fill('Olá, esta é a voz clonada.');
    await page.screenshot({ path: path.join(shots, 'clone-reference-light.png'), fullPage: true });
    await generateButton(page).click();
    await page
      .getByRole('alert')
      .filter({ hasText: 'Confirme que você tem autorização para usar esta voz.' })
      .waitFor();
    expect(bodies('/generate/clone')).toHaveLength(0);

    // Ticking it stores the consent and the box goes away (so no check() that waits to see it ticked).
    await panel(page).getByRole('checkbox', { name: CONSENT }).click();
    await expect.poll(() => panel(page).getByRole('checkbox', { name: CONSENT }).count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('morvane_voice_use_consent_v1'))).toBe('accepted');

    await generateButton(page).click();
    await runUntil(page, async () => bodies('/generate/clone').length === 1, 500);
    await generateButton(page).waitFor();
    const [clone] = bodies('/generate/clone');
    expect(fieldNames('/generate/clone')[0].slice(0, 3)).toEqual(['text', 'ref_audio', 'ref_text']);
    expect(clone.form!.slice(0, 3)).toEqual([
      ['text', 'Olá, esta é a voz clonada.'],
      ['ref_audio', { filename: 'speech-3.1.wav', content_type: 'audio/wav', size: 44 + 3.1 * 24_000 * 2 }],
      ['ref_text', TRANSCRIPT],
    ]);
    // The stand-in took the reference as 24 kHz mono WAV and spoke.
    await page.getByRole('region', { name: 'Iniciar Processo' }).locator('audio').first().waitFor();

    // Removing the reference empties the transcript.
    await panel(page).getByRole('button', { name: 'Remover áudio de referência' }).click();
    await panel(page).getByText('Arraste ou clique para selecionar').waitFor();
    await expect.poll(() => transcriptBox(page).inputValue()).toBe('');
  });

  test('a stored consent hides the box; a transcription the backend refuses keeps the transcript', async () => {
    const page = await openCloneTab(
      { transcription: { installed: true, transcripts: [{ status: 500, detail: 'Falha no modelo whisper.' }] } },
      'dark',
    );
    await page.evaluate(() => localStorage.setItem('morvane_voice_use_consent_v1', 'accepted'));
    await page.reload();
    await page.clock.runFor(5000);
    await page.getByRole('tab', { name: 'Clonar voz (local)' }).click();
    // read once the panel, where the box would be, is drawn
    await panel(page).getByRole('group', { name: 'Selecionar áudio de referência' }).waitFor();
    expect(await panel(page).getByRole('checkbox').count()).toBe(0);
    await pick(page, 'speech-10.4.flac');
    await panel(page)
      .getByText(/^10\.4s · /)
      .waitFor();
    await transcriptBox(page).fill('meu texto');
    await panel(page).getByRole('button', { name: 'Transcrever audio' }).click();
    await panel(page)
      .getByText('Não foi possível preparar a transcrição local. Verifique sua conexão e tente novamente.')
      .waitFor();
    expect(await transcriptBox(page).inputValue()).toBe('meu texto');
    await page.screenshot({ path: path.join(shots, 'clone-reference-dark.png'), fullPage: true });
  });
});
