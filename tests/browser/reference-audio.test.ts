// Voice reference files of every kind, picked in Chromium and prepared with
// the browser's own decoder.
import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';

import { testPagesInChromium } from '../support/pages-in-chromium';
import { fixture, referenceFixtures } from '../support/reference-fixtures';

const SHORT = 'Grave ou envie pelo menos 3 segundos de voz.';
const LONG = 'Use uma amostra de no máximo 10 segundos.';
const NO_VOICE = 'Não foi possível detectar voz suficiente. Grave mais perto do microfone e sem silêncio longo.';
const DISTORTED = 'O áudio está distorcido. Afaste-se um pouco do microfone e grave novamente.';
const UNREADABLE = 'Não foi possível ler este áudio. Tente outro arquivo.';

beforeAll(() => referenceFixtures(), 300_000);
const session = testPagesInChromium();
let page: Page;

beforeAll(async () => {
  page = await session.browser.newPage();
  await page.goto(`${session.pages.url}/reference.html`);
  await page.getByRole('heading', { name: 'Áudio de referência' }).waitFor();
});

// Picks a fixture through the page's file input, as the browser declares it
// (by its extension) or with the declared type given, and returns what the
// preparation made of it.
async function pick(name: string, declaredType?: string) {
  const before = await page.evaluate(() => window.outcomes.length);
  const input = page.getByLabel('Selecionar áudio de referência');
  if (declaredType === undefined) await input.setInputFiles(fixture(name));
  else await input.setInputFiles({ name, mimeType: declaredType, buffer: readFileSync(fixture(name)) });
  await page.waitForFunction((count) => window.outcomes.length > count, before);
  return page.evaluate(() => window.outcomes.at(-1)!);
}

// Chromium declares a picked .webm file as video/webm, which the checks
// refuse; the WebM rows come declared as audio, as a recording's file is.
const declared = (name: string) => (name.endsWith('.webm') ? 'audio/webm' : undefined);

const alertText = () => page.getByRole('alert').textContent();

const formats = ['wav', 'flac', 'mp3', 'ogg', 'webm', 'm4a'];

describe('every container at the length limits', () => {
  test.each(
    formats
      .flatMap((format) => [
        [`speech-3.1.${format}`, 3.1],
        [`speech-10.4.${format}`, 10.4],
      ])
      .concat([
        ['speech-10.49.wav', 10.49],
        ['speech-4.aac', 4],
      ]) as [string, number][],
  )('%s is accepted as 24 kHz mono 16-bit WAV', async (name, seconds) => {
    const outcome = await pick(name, declared(name));
    expect(outcome).toMatchObject({ ok: true, name: name.replace(/\.[^.]+$/, '.wav'), type: 'audio/wav' });
    if (!outcome.ok) return;
    expect(outcome.header).toMatchObject({
      riff: 'RIFF',
      wave: 'WAVE',
      format: 1,
      channels: 1,
      rate: 24_000,
      bits: 16,
    });
    expect(outcome.header.size).toBe(44 + Number(outcome.header.dataBytes));
    expect(outcome.analysis.durationSeconds).toBeGreaterThan(seconds - 0.05);
    expect(outcome.analysis.durationSeconds).toBeLessThan(seconds + 0.08);
    expect(Number(outcome.header.dataBytes) / 2 / 24_000).toBeCloseTo(outcome.analysis.durationSeconds, 2);
    expect(outcome.analysis.warnings).toEqual([]);
  });

  test.each(
    formats
      .flatMap((format) => [
        [`speech-2.9.${format}`, SHORT],
        [`speech-10.6.${format}`, LONG],
      ])
      .concat([
        ['speech-2.99.wav', SHORT],
        ['speech-10.51.wav', LONG],
      ]),
  )('%s is refused: %s', async (name, message) => {
    expect(await pick(name, declared(name))).toEqual({ ok: false, kind: 'ReferenceAudioError', message });
    await expect.poll(() => alertText()).toBe(message);
  });
});

describe('files refused or accepted for what they hold', () => {
  test.each([
    ['silent.wav', undefined, NO_VOICE],
    ['clipped.wav', undefined, DISTORTED],
    ['empty.wav', undefined, 'O arquivo de áudio está vazio.'],
    ['big-21mb.wav', undefined, 'O áudio deve ter no máximo 20 MB.'],
    ['exactly-20mb.wav', undefined, LONG],
    ['video.mp4', undefined, 'Formato não suportado. Use WAV, MP3, OGG, WebM, M4A, AAC ou FLAC.'],
    ['video.webm', undefined, 'O arquivo selecionado não foi reconhecido como áudio.'],
    ['speech-3.1.webm', undefined, 'O arquivo selecionado não foi reconhecido como áudio.'],
  ])('%s (declared %s): %s', async (name, type, message) => {
    expect(await pick(name, type)).toEqual({ ok: false, kind: 'ReferenceAudioError', message });
    await expect.poll(() => alertText()).toBe(message);
  });

  test.each(['not-audio.mp3', 'truncated.m4a'])('%s cannot be read, and says why in its cause', async (name) => {
    const outcome = await pick(name);
    expect(outcome).toMatchObject({ ok: false, kind: 'Error', message: UNREADABLE });
    expect(outcome.ok === false && outcome.cause).toMatch(/EncodingError|decod/i);
    await expect.poll(() => alertText()).toBe(UNREADABLE);
  });

  test('a video file whose audio is declared as audio is decoded for its sound', async () => {
    const outcome = await pick('video.webm', 'audio/webm');
    expect(outcome).toMatchObject({ ok: true, name: 'video.wav' });
  });

  test('stereo with one silent side becomes mono at half the level', async () => {
    const both = await pick('stereo-one-side.wav');
    const mono = await pick('speech-10.4.wav');
    expect(both.ok && mono.ok).toBe(true);
    if (!both.ok || !mono.ok) return;
    expect(both.header.channels).toBe(1);
    expect(both.analysis.rms / mono.analysis.rms).toBeGreaterThan(0.4);
    expect(both.analysis.rms / mono.analysis.rms).toBeLessThan(0.6);
  });

  test('an accepted file shows its player and analysis; a refused one empties the reference', async () => {
    await pick('speech-3.1.ogg');
    await page.getByText('speech-3.1.wav').waitFor();
    await page.getByText('3.1s · Amostra pronta para uso', { exact: true }).waitFor();
    const duration = await page
      .getByLabel('Prévia da referência')
      .evaluate(
        (audio: HTMLAudioElement) =>
          new Promise<number>((resolve) =>
            audio.readyState >= 1
              ? resolve(audio.duration)
              : audio.addEventListener('loadedmetadata', () => resolve(audio.duration)),
          ),
      );
    expect(duration).toBeCloseTo(3.1, 1);
    await pick('silent.wav');
    await page.getByText('Arraste ou clique para selecionar').waitFor();
    expect(await page.getByLabel('Prévia da referência').count()).toBe(0);
  });
});
