// The text-to-speech tab in the real window: the host starts the stand-in
// backend, and the page shows its packaged voices and plays a preview
// from it.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Once the cards are there: their names, the selection, and a press of a
// preview button.
const report = `
  const panel = () => document.querySelector('section[aria-label="Texto para voz"]');
  // a card's first button selects it and names it
  const cards = () => (panel() ? [...panel().querySelectorAll('li > div > button:first-child')] : []);
  await until(() => cards().length, 'the voice cards');
  const bruno = cards().find((card) => card.getAttribute('aria-label') === 'Bruno');
  bruno.closest('li').querySelector('button[title="Ouvir prévia"]').click();
  post({
    voices: cards().map((card) => card.getAttribute('aria-label')),
    pressed: cards().filter((card) => card.getAttribute('aria-pressed') === 'true').map((card) => card.getAttribute('aria-label')),
    selected: [...panel().querySelectorAll('p')].map((p) => p.textContent).find((text) => text.startsWith('Voz selecionada')),
  });
`;

test('the stand-in’s voices show in the text-to-speech tab, and a preview is fetched from it', async () => {
  const { app, reports, standinData, records } = await openAppWindow(report, {}, cleanups);
  const seen = await reports;
  expect(seen.voices).toEqual([
    'Ana Clara',
    'Bruno',
    'Helena',
    'Carlos Eduardo',
    'Sofia',
    'Rafael',
    'Beatriz',
    'Tiago',
  ]);
  expect(seen.pressed).toEqual(['Ana Clara']);
  expect(seen.selected).toBe('Voz selecionada: ♀ Ana Clara');

  // The request is recorded on arrival; the preview is spoken into the
  // stand-in's folder before the answer.
  const spoken = path.join(standinData, 'voice-previews', 'Bruno.wav');
  for (let waited = 0; !existsSync(spoken) && waited < 20_000; waited += 100) await sleep(100);
  const previews = records().filter((entry) => entry.kind === 'request' && entry.path === '/voice-previews/Bruno.wav');
  expect(previews).toHaveLength(1);
  expect(previews[0]).toMatchObject({ method: 'GET', origin: null });
  expect(readFileSync(spoken).subarray(0, 4).toString()).toBe('RIFF');
  app.child.kill('SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
}, 180_000);
