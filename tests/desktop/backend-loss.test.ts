// The real window when its backend is killed while it works: a generation
// and, after the page's retry has started a new backend, a segment
// recreation end in Portuguese messages, never the webview's own text, and
// the narration and its audio stay, drawn on the new backend's address.
// A backend that comes back without the narration's files: the window's
// players fail, and the page says the audio is gone instead.
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';
import type { Json } from '../support/json';
import { typeInMainWindow } from '../support/native-dialogs';
import { buildDir } from '../support/paths';
import { stepRoutes } from '../support/scenario-page';
import { textToSpeechPage } from '../support/text-to-speech-page';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const NARRATION = 'Primeira frase da narracao. Segunda frase da narracao.';

const driver = `${textToSpeechPage}
  const review = () => [...panel().querySelectorAll('h4')].find((h) => h.textContent === 'Trechos da narração')?.closest('section');
  const sources = () => [...panel().querySelectorAll('audio')].map((audio) => audio.getAttribute('src'));
  const box = await textBox();
  await typeInto(box, ${JSON.stringify(NARRATION)});
  (await idle()).click();
  await until(review, 'the narration review');
  await idle();
  const report = { narration: sources() };

  await typeInto(box, 'Uma frase so.');
  (await idle()).click();
  await step('kill', { path: '/generate/preset', count: 2 });
  await idle();
  report.generationAlert = (await until(() => document.querySelector('[role="alert"]'), 'the generation alert')).textContent;
  report.afterGeneration = sources();

  (await until(retryButton, 'the retry button')).click();
  await until(() => chip() === 'Pronto', 'the chip ready');
  report.afterRetry = sources();
  await typeInto(review().querySelectorAll('textarea')[1], 'Segunda frase refeita.');
  review().querySelectorAll('li')[1].querySelector('button').click();
  await step('kill', { path: '/generate/narration/narracao-1/segments/1', count: 1 });
  const line = review().querySelector('p[aria-live]');
  report.recreationMessage = await until(() => line.textContent.startsWith('Recriando') ? null : line.textContent, 'the recreation message');
  report.afterRecreation = sources();
  report.pageText = document.body.innerText;
  post(report);
`;

test('a backend killed mid-generation and mid-recreation: Portuguese messages, and the narration and its audio stay', async () => {
  let records: () => Json[] = () => [];
  const steps: Record<string, (body: Json) => Promise<void>> = {
    type: typeInMainWindow,
    // Once the request has reached the running stand-in, it is killed.
    kill: async ({ path, count }) => {
      for (
        let waited = 0;
        records().filter((entry) => entry.kind === 'body' && entry.path === path).length < count;
        waited += 100
      ) {
        if (waited > 30_000) throw new Error(`no request to ${path}`);
        await sleep(100);
      }
      const running = records()
        .filter((entry) => entry.kind === 'start')
        .at(-1);
      process.kill(running.pid, 'SIGKILL');
    },
  };
  // The first backend answers the first generation and holds the second;
  // the next one holds the recreation.
  const held = { delay_ms: 60_000 };
  const opened = await openAppWindow(driver, stepRoutes(steps), cleanups, {
    generation: { answers: [{}, held], recreations: [held] },
  });
  records = opened.records;
  const report = await opened.reports;

  const paths = (sources: string[]) => sources.map((source) => new URL(source).pathname);
  const ports = (sources: string[]) => [...new Set(sources.map((source) => new URL(source).port))];
  expect(report.narration).toHaveLength(3);
  expect(report.generationAlert).toBe(
    'A conexão com o backend local foi interrompida durante a geração. Aguarde ele ficar pronto e tente novamente.',
  );
  expect(report.afterGeneration).toEqual(report.narration);
  expect(paths(report.afterRetry)).toEqual(paths(report.narration));
  expect(ports(report.afterRetry)).toHaveLength(1);
  expect(ports(report.afterRetry)).not.toEqual(ports(report.narration));
  expect(report.recreationMessage).toBe(
    'A conexão com o backend local foi interrompida durante a recriação do trecho. Não foi possível confirmar o resultado. Aguarde a conexão com o motor local antes de tentar novamente.',
  );
  expect(report.afterRecreation).toEqual(report.afterRetry);
  expect(report.pageText).not.toMatch(/Load failed|Failed to fetch/);
  expect(records().filter((entry) => entry.kind === 'start')).toHaveLength(2);
  opened.app.child.kill('SIGTERM');
  expect(await opened.app.exited).toEqual({ code: 0, signal: null });
}, 240_000);

const goneDriver = `${textToSpeechPage}
  const failed = [];
  document.addEventListener('error', (event) => event.target.tagName === 'AUDIO' && failed.push(event.target.error?.code), true);
  const box = await textBox();
  await typeInto(box, ${JSON.stringify(NARRATION)});
  (await idle()).click();
  await until(() => panel().querySelectorAll('textarea').length === 2, 'the two segments');
  await idle();
  await step('emptyRestart');
  (await until(retryButton, 'the retry button')).click();
  await until(() => chip() === 'Pronto', 'the chip ready');
  const notice = await until(() => panel().querySelector('[role="alert"]'), 'the notice');
  // each segment's player finds its file gone in turn, for 30 s at most
  for (let waited = 0; panel().querySelector('audio') && waited < 30_000; waited += 100)
    await new Promise((r) => setTimeout(r, 100));
  const report = {
    notice: notice.textContent,
    players: panel().querySelectorAll('audio').length,
    downloads: ['Baixar WAV', 'Baixar MP3'].map((text) => button(text).disabled),
    segments: [...panel().querySelectorAll('textarea')].map((field) => field.value),
    failed,
  };
  notice.scrollIntoView({ block: 'center' });
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await step('shot');
  post(report);
`;

test('a backend that comes back without the narration: the window says the audio is gone, with no player or download, and keeps the texts', async () => {
  const shot = path.join(buildDir, 'screenshots', 'gone-audio-window.png');
  mkdirSync(path.dirname(shot), { recursive: true });
  const steps: Record<string, (body: Json) => Promise<void>> = {
    type: typeInMainWindow,
    // the backend dies and its files go with it
    emptyRestart: async () => {
      const running = opened
        .records()
        .filter((entry) => entry.kind === 'start')
        .at(-1);
      process.kill(running.pid, 'SIGKILL');
      rmSync(path.join(opened.standinData, 'outputs'), { recursive: true, force: true });
    },
    shot: async () => void execFileSync('import', ['-window', 'root', shot]),
  };
  const opened = await openAppWindow(goneDriver, stepRoutes(steps), cleanups);
  const report = await opened.reports;
  expect(report.notice).toBe(
    'Este áudio não está mais disponível no motor local. Gere novamente para ouvir ou baixar.',
  );
  expect(report.players).toBe(0);
  expect(report.downloads).toEqual([true, true]);
  expect(report.segments).toEqual(['Primeira frase da narracao.', 'Segunda frase da narracao.']);
  // the window's own players failed on the files first
  expect(report.failed.length).toBeGreaterThan(0);
  expect(opened.records().filter((entry) => entry.kind === 'start')).toHaveLength(2);
  opened.app.child.kill('SIGTERM');
  expect(await opened.app.exited).toEqual({ code: 0, signal: null });
}, 240_000);
