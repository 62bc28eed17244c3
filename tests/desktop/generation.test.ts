// Morvane speaks in the real window: the host starts the stand-in backend;
// a sentence typed into the text-to-speech tab comes back as audio, is
// saved through the host's save dialog and plays in sox for its length;
// a narration of two sentences is shown with its segments.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';
import type { Json } from '../support/json';
import { focusWindow, saveThroughDialog, waitForWindow } from '../support/native-dialogs';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const SENTENCE = 'Ola, este e um teste do Morvane falando.';
const NARRATION = 'Primeira frase da narracao. Segunda frase da narracao.';

// Drives the page as far as the page can: the typing and the save dialog
// are the test's, through the X server. Each step waits for the test.
const driver = `(async () => {
  const step = (name, body) => fetch('/step/' + name, { method: 'POST', body: JSON.stringify(body || {}) });
  const until = async (check) => { for (;;) { const value = check(); if (value) return value; await new Promise((r) => setTimeout(r, 100)); } };
  const panel = () => document.querySelector('section[aria-label="Iniciar Processo"]');
  const button = (text) => [...panel().querySelectorAll('button')].find((b) => b.textContent.includes(text));
  const idle = () => until(() => { const b = button('Iniciar Geração'); return b && !b.disabled && b; });
  const box = await until(() => document.querySelector('textarea[aria-label="Texto para gerar"]'));
  await until(() => document.querySelector('section[aria-label="Texto para voz"] li > div > button:first-child[aria-pressed="true"]'));
  const type = async (text) => {
    box.focus();
    box.select();
    await step('type', { text });
    await until(() => box.value === text);
  };
  await type(${JSON.stringify(SENTENCE)});
  (await idle()).click();
  await until(() => panel().querySelector('audio'));
  await idle();
  const audio = panel().querySelector('audio').getAttribute('src');
  button('Baixar WAV').click();
  await step('save', { audio });
  await type(${JSON.stringify(NARRATION)});
  (await idle()).click();
  const review = await until(() => [...panel().querySelectorAll('h4')].find((h) => h.textContent === 'Trechos da narração')?.closest('section'));
  await idle();
  review.scrollIntoView({ block: 'end' });
  // two frames: the scrolled page has been painted
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await step('shot', {
    segments: [...review.querySelectorAll('textarea')].map((t) => t.value),
    message: review.querySelector('p[aria-live]').textContent,
  });
  fetch('/report', { method: 'POST', body: '{}' });
})();`;

test('a typed sentence is spoken, saved through the save dialog and plays for its length; a narration shows its segments', async () => {
  // The saved files live apart from the window's own folders.
  const saves = tempDir('morvane-saves-');
  cleanups.push(saves.remove);
  const saved = path.join(saves.dir, 'fala.wav');
  // filled in once the window is open
  let standinData = '';
  const shot = path.join(buildDir, 'screenshots', 'generation-narration-window.png');
  mkdirSync(path.dirname(shot), { recursive: true });
  const seen: Record<string, Json> = {};

  const steps: Record<string, (body: Json) => Promise<void>> = {
    type: async ({ text }) => {
      const window = await waitForWindow('Morvane');
      await focusWindow(window);
      execFileSync('xdotool', ['type', '--delay', '15', text]);
    },
    // The next generation replaces this audio, and the backend lets its
    // file go: it is compared with the saved one now.
    save: async ({ audio }) => {
      const produced = readFileSync(path.join(standinData, 'outputs', audio.split('/outputs/')[1]));
      await saveThroughDialog(saved);
      for (let waited = 0; !existsSync(saved) || statSync(saved).size < produced.length; waited += 100) {
        if (waited > 30_000) throw new Error('the saved file did not come');
        await sleep(100);
      }
      seen.savedAsProduced = readFileSync(saved).equals(produced);
    },
    shot: async (body) => {
      Object.assign(seen, body);
      execFileSync('import', ['-window', 'root', shot]);
    },
  };
  const routes: Record<string, (request: IncomingMessage, response: ServerResponse) => void> = {};
  for (const [name, run] of Object.entries(steps)) {
    routes[`/step/${name}`] = (request: IncomingMessage, response: ServerResponse) => {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        run(JSON.parse(body)).then(
          () => response.writeHead(204).end(),
          (error) => {
            seen.failure = String(error);
            response.writeHead(500).end();
          },
        );
      });
    };
  }
  const opened = await openAppWindow(driver, routes, cleanups);
  const { app, records } = opened;
  standinData = opened.standinData;
  await opened.reports;
  expect(seen.failure).toBeUndefined();

  // What the stand-in heard, and the file it made.
  const generations = records().filter((entry) => entry.kind === 'body' && entry.path === '/generate/preset');
  expect(generations.map((entry) => JSON.parse(entry.json).text)).toEqual([SENTENCE, NARRATION]);
  expect(generations[0].json).toContain('"voice_name":"Ana Clara"');
  expect(seen.savedAsProduced).toBe(true);

  const info = execFileSync('sox', ['--i', saved], { encoding: 'utf8' });
  expect(info).toMatch(/Channels\s+: 1/);
  expect(info).toMatch(/Sample Rate\s+: 24000/);
  expect(info).toMatch(/Precision\s+: 16-bit/);
  // sox plays the whole file through (to no device) for about the
  // sentence's length: forty characters at the packaged voice's speed.
  const played = spawnSync('sox', [saved, '-n', 'stat'], { encoding: 'utf8' });
  expect(played.status).toBe(0);
  const seconds = Number(/Length \(seconds\):\s+([\d.]+)/.exec(played.stderr)?.[1]);
  expect(seconds).toBeGreaterThan(1);
  expect(seconds).toBeLessThan(6);
  expect(Math.abs(seconds - Number(execFileSync('sox', ['--i', '-D', saved], { encoding: 'utf8' })))).toBeLessThan(
    0.01,
  );

  expect(seen.segments).toEqual(['Primeira frase da narracao.', 'Segunda frase da narracao.']);
  expect(seen.message).toBe('2 trechos prontos para revisão.');
  expect(existsSync(shot)).toBe(true);
  app.child.kill('SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
}, 240_000);
