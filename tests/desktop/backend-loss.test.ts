// The real window when its backend is killed while it works: a generation
// and, after the page's retry has started a new backend, a segment
// recreation end in Portuguese messages, never the webview's own text, and
// the narration and its audio stay, drawn on the new backend's address.
// A backend that comes back without the narration's files: the window's
// players fail, and the page says the audio is gone instead.
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';
import type { Json } from '../support/json';
import { focusWindow, waitForWindow } from '../support/native-dialogs';
import { buildDir } from '../support/paths';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const NARRATION = 'Primeira frase da narracao. Segunda frase da narracao.';

const driver = `(async () => {
  const step = (name, body) => fetch('/step/' + name, { method: 'POST', body: JSON.stringify(body || {}) });
  const until = async (check) => { for (;;) { const value = check(); if (value) return value; await new Promise((r) => setTimeout(r, 100)); } };
  const panel = () => document.querySelector('section[aria-label="Iniciar Processo"]');
  const button = (text) => [...panel().querySelectorAll('button')].find((b) => b.textContent.includes(text));
  const idle = () => until(() => { const b = button('Iniciar Geração'); return b && !b.disabled && b; });
  const chip = () => document.querySelector('header button[aria-controls="runtime-details-panel"]')?.textContent.trim();
  const review = () => [...panel().querySelectorAll('h4')].find((h) => h.textContent === 'Trechos da narração')?.closest('section');
  const sources = () => [...panel().querySelectorAll('audio')].map((audio) => audio.getAttribute('src'));
  const type = async (box, text) => {
    box.focus();
    box.select();
    await step('type', { text });
    await until(() => box.value === text);
  };
  const box = await until(() => document.querySelector('textarea[aria-label="Texto para gerar"]'));
  await until(() => document.querySelector('section[aria-label="Texto para voz"] li > div > button:first-child[aria-pressed="true"]'));
  await type(box, ${JSON.stringify(NARRATION)});
  (await idle()).click();
  await until(() => review());
  await idle();
  const report = { narration: sources() };

  await type(box, 'Uma frase so.');
  (await idle()).click();
  await step('kill', { path: '/generate/preset', count: 2 });
  await idle();
  report.generationAlert = (await until(() => document.querySelector('[role="alert"]'))).textContent;
  report.afterGeneration = sources();

  (await until(() => [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Tentar esta etapa')))).click();
  await until(() => chip() === 'Pronto');
  report.afterRetry = sources();
  await type(review().querySelectorAll('textarea')[1], 'Segunda frase refeita.');
  review().querySelectorAll('li')[1].querySelector('button').click();
  await step('kill', { path: '/generate/narration/narracao-1/segments/1', count: 1 });
  const line = review().querySelector('p[aria-live]');
  report.recreationMessage = await until(() => line.textContent.startsWith('Recriando') ? null : line.textContent);
  report.afterRecreation = sources();
  report.pageText = document.body.innerText;
  fetch('/report', { method: 'POST', body: JSON.stringify(report) });
})();`;

test('a backend killed mid-generation and mid-recreation: Portuguese messages, and the narration and its audio stay', async () => {
  let records: () => Json[] = () => [];
  const steps: Record<string, (body: Json) => Promise<void>> = {
    type: async ({ text }) => {
      const window = await waitForWindow('Morvane');
      await focusWindow(window);
      execFileSync('xdotool', ['type', '--delay', '15', text]);
    },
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
  const routes: Record<string, (request: IncomingMessage, response: ServerResponse) => void> = {};
  for (const [name, run] of Object.entries(steps)) {
    routes[`/step/${name}`] = (request, response) => {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        run(JSON.parse(body)).then(
          () => response.writeHead(204).end(),
          () => response.writeHead(500).end(),
        );
      });
    };
  }
  // The first backend answers the first generation and holds the second;
  // the next one holds the recreation.
  const held = { delay_ms: 60_000 };
  const opened = await openAppWindow(driver, routes, cleanups, {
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

const goneDriver = `(async () => {
  const step = (name, body) => fetch('/step/' + name, { method: 'POST', body: JSON.stringify(body || {}) });
  const until = async (check) => { for (;;) { const value = check(); if (value) return value; await new Promise((r) => setTimeout(r, 100)); } };
  const panel = () => document.querySelector('section[aria-label="Iniciar Processo"]');
  const button = (text) => [...panel().querySelectorAll('button')].find((b) => b.textContent.includes(text));
  const idle = () => until(() => { const b = button('Iniciar Geração'); return b && !b.disabled && b; });
  const chip = () => document.querySelector('header button[aria-controls="runtime-details-panel"]')?.textContent.trim();
  const failed = [];
  document.addEventListener('error', (event) => event.target.tagName === 'AUDIO' && failed.push(event.target.error?.code), true);
  const box = await until(() => document.querySelector('textarea[aria-label="Texto para gerar"]'));
  await until(() => document.querySelector('section[aria-label="Texto para voz"] li > div > button:first-child[aria-pressed="true"]'));
  box.focus();
  await step('type', { text: ${JSON.stringify(NARRATION)} });
  await until(() => box.value === ${JSON.stringify(NARRATION)});
  (await idle()).click();
  await until(() => panel().querySelectorAll('textarea').length === 2);
  await idle();
  await step('emptyRestart');
  (await until(() => [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Tentar esta etapa')))).click();
  await until(() => chip() === 'Pronto');
  const notice = await until(() => panel().querySelector('[role="alert"]'));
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
  fetch('/report', { method: 'POST', body: JSON.stringify(report) });
})();`;

test('a backend that comes back without the narration: the window says the audio is gone, with no player or download, and keeps the texts', async () => {
  const shot = path.join(buildDir, 'screenshots', 'gone-audio-window.png');
  mkdirSync(path.dirname(shot), { recursive: true });
  const steps: Record<string, () => Promise<void>> = {
    type: async () => {},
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
  const routes: Record<string, (request: IncomingMessage, response: ServerResponse) => void> = {};
  for (const [name, run] of Object.entries(steps)) {
    routes[`/step/${name}`] = (request, response) => {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        const typed = name === 'type' ? JSON.parse(body).text : null;
        const done = typed
          ? waitForWindow('Morvane').then(async (window) => {
              await focusWindow(window);
              execFileSync('xdotool', ['type', '--delay', '15', typed]);
            })
          : run();
        done.then(
          () => response.writeHead(204).end(),
          () => response.writeHead(500).end(),
        );
      });
    };
  }
  const opened = await openAppWindow(goneDriver, routes, cleanups);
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
