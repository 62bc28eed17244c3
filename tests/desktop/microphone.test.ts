import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';
import { buildDir } from '../support/paths';
import { probeInRealWindow } from '../support/probe-host';
import { fixture, referenceFixtures } from '../support/reference-fixtures';
import { stepRoutes } from '../support/scenario-page';

const accepted = [
  'speech-3.1.wav',
  'speech-3.1.flac',
  'speech-3.1.mp3',
  'speech-3.1.ogg',
  'speech-3.1.webm',
  'speech-3.1.m4a',
  'speech-4.aac',
  'stereo-one-side.wav',
];
const refused: Record<string, string> = {
  'speech-2.9.m4a': 'ReferenceAudioError: Grave ou envie pelo menos 3 segundos de voz.',
  'speech-10.6.ogg': 'ReferenceAudioError: Use uma amostra de no máximo 10 segundos.',
  'silent.wav':
    'ReferenceAudioError: Não foi possível detectar voz suficiente. Grave mais perto do microfone e sem silêncio longo.',
  'clipped.wav': 'ReferenceAudioError: O áudio está distorcido. Afaste-se um pouco do microfone e grave novamente.',
  'not-audio.mp3': 'Error: Não foi possível ler este áudio. Tente outro arquivo.',
};
const names = [...accepted, ...Object.keys(refused)];

// The recorder's road in the real window: WebKit's stand-in microphone for
// the app's own page, its media recorder, and its decoder for every
// container a user may pick.
describe('the microphone in the real window', () => {
  const run = probeInRealWindow(`microphone${names.map((name) => `&fixture=${name}`).join('')}`, {}, () => {
    referenceFixtures();
    return Object.fromEntries(
      names.map((name) => [
        `/fixtures/${name}`,
        (_request, response) => response.writeHead(200).end(readFileSync(fixture(name))),
      ]),
    );
  });

  test('the app’s own page gets the microphone, as one raw channel', () => {
    expect(run.report.track).toMatchObject({ kind: 'audio' });
    expect(run.report.track.settings).toMatchObject({ echoCancellation: false });
    expect(run.report.meterContext).toBe('closed');
    expect(run.report.maxLevel).toBeGreaterThan(0.05);
  });

  test('a camera or a screen is refused', () => {
    expect(run.report.refused.camera).toMatchObject({ ok: false, error: expect.stringMatching(/^NotAllowedError/) });
    expect(run.report.refused.microphoneAndCamera).toMatchObject({
      ok: false,
      error: expect.stringMatching(/^NotAllowedError/),
    });
    expect(run.report.refused.screen).toMatchObject({ ok: false });
  });

  test('a short recording is made and decoded, and the checks measure it', () => {
    expect(run.report.recorder.chunks).toBeGreaterThan(0);
    expect(run.report.recording.size).toBeGreaterThan(0);
    expect(run.report.recording.name).toMatch(/^minha-voz\.(webm|ogg|m4a)$/);
    expect(run.report.decoded).toMatchObject({ ok: true });
    // 1.5 s of real time; a loaded machine starts the pipeline late.
    expect(run.report.decoded.value.seconds).toBeGreaterThan(0.5);
    expect(run.report.decoded.value.seconds).toBeLessThan(3);
    expect(run.report.prepared).toMatchObject({
      ok: false,
      error: 'ReferenceAudioError: Grave ou envie pelo menos 3 segundos de voz.',
    });
  });

  test.each(accepted)('%s is accepted as 24 kHz mono WAV', (name) => {
    const outcome = run.report.files[name];
    expect(outcome).toMatchObject({ ok: true, value: { name: name.replace(/\.[^.]+$/, '.wav'), type: 'audio/wav' } });
    const seconds = outcome.value.analysis.durationSeconds;
    expect(outcome.value.size).toBe(44 + 2 * Math.round(seconds * 24_000));
  });

  test.each(Object.entries(refused))('%s is refused: %s', (name, error) => {
    expect(run.report.files[name]).toMatchObject({ ok: false, error });
  });
});

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

// The clone tab's "Gravar agora", pressed in a session with no capture
// device at all: what the press shows, and where.
const pressRecord = `
  const byText = (selector, text) => [...document.querySelectorAll(selector)].find((element) => element.textContent.trim() === text);
  (await until(() => document.querySelector('[role="tab"][aria-label="Clonar voz (local)"]'), 'the clone tab')).click();
  (await until(() => byText('[role="tab"]', 'Gravar agora'), 'the record tab')).click();
  const button = await until(() => byText('button', 'Começar gravação'), 'the record button');
  button.scrollIntoView({ block: 'center' });
  button.click();
  const panel = button.closest('[role="tabpanel"]');
  const alert = await until(() => document.querySelector('[role="alert"]'), 'the alert');
  // the button that the failed start offers again
  const again = byText('button', 'Começar gravação');
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await step('shot');
  const box = (element) => { const { top, bottom } = element.getBoundingClientRect(); return { top, bottom }; };
  post({
    message: alert.textContent,
    alerts: document.querySelectorAll('[role="alert"]').length,
    inRecordTab: panel.contains(alert),
    button: box(again),
    alert: box(alert),
    viewport: window.innerHeight,
  });
`;

test('with no capture device, "Começar gravação" says so beside the button, in view', async () => {
  const shot = path.join(buildDir, 'screenshots', 'microphone-missing-window.png');
  mkdirSync(path.dirname(shot), { recursive: true });
  const steps = { shot: async () => void execFileSync('import', ['-window', 'root', shot]) };
  const { app, reports } = await openAppWindow(pressRecord, stepRoutes(steps), cleanups);
  const seen = await reports;
  expect(seen.message).toBe('Nenhum microfone foi encontrado. Conecte um dispositivo e tente novamente.');
  expect(seen.alerts).toBe(1);
  expect(seen.inRecordTab).toBe(true);
  expect(seen.alert.top).toBeGreaterThanOrEqual(seen.button.bottom);
  expect(seen.alert.top - seen.button.bottom).toBeLessThan(40);
  expect(seen.alert.bottom).toBeLessThanOrEqual(seen.viewport);
  app.child.kill('SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
}, 180_000);
