// Morvane speaks in the real window: the host starts the stand-in backend;
// a sentence typed into the text-to-speech tab comes back as audio, is
// saved through the host's save dialog and plays in sox for its length;
// a narration of two sentences is shown with its segments.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';
import type { Json } from '../support/json';
import { saveThroughDialog, typeInMainWindow } from '../support/native-dialogs';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';
import { stepRoutes } from '../support/scenario-page';
import { textToSpeechPage } from '../support/text-to-speech-page';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const SENTENCE = 'Ola, este e um teste do Morvane falando.';
const NARRATION = 'Primeira frase da narracao. Segunda frase da narracao.';

// Drives the page as far as the page can: the typing and the save dialog
// are the test's, through the X server. Each step waits for the test.
const driver = `${textToSpeechPage}
  const box = await textBox();
  await typeInto(box, ${JSON.stringify(SENTENCE)});
  (await idle()).click();
  await until(() => panel().querySelector('audio'), 'the audio');
  await idle();
  const audio = panel().querySelector('audio').getAttribute('src');
  button('Baixar WAV').click();
  await step('save', { audio });
  await typeInto(box, ${JSON.stringify(NARRATION)});
  (await idle()).click();
  const review = await until(() => [...panel().querySelectorAll('h4')].find((h) => h.textContent === 'Trechos da narração')?.closest('section'), 'the narration review');
  await idle();
  review.scrollIntoView({ block: 'end' });
  // two frames: the scrolled page has been painted
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await step('shot', {
    segments: [...review.querySelectorAll('textarea')].map((t) => t.value),
    message: review.querySelector('p[aria-live]').textContent,
  });
  post({});
`;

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
    type: typeInMainWindow,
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
  const opened = await openAppWindow(driver, stepRoutes(steps), cleanups);
  const { app, records } = opened;
  standinData = opened.standinData;
  await opened.reports;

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
