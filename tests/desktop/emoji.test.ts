// The interface's emoji in the real window: the batch page's section titles
// and voices, and the voice-design tab's "🟢 Ativo", are drawn in colour by
// the emoji font that the install script adds, never as empty boxes.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { afterEach, expect, test } from 'vitest';

import { openAppWindow } from '../support/app-window';
import { buildDir } from '../support/paths';
import { stepRoutes } from '../support/scenario-page';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const shots = path.join(buildDir, 'screenshots');

// Each page in turn: its tab pressed, a shot of the window, and how many
// coloured pixels one of its emoji leaves on a canvas in the page's font.
const visit = `
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const coloured = (text) => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 64;
    const context = canvas.getContext('2d');
    context.font = '48px ' + getComputedStyle(document.body).fontFamily;
    context.fillText(text, 4, 52);
    const pixels = context.getImageData(0, 0, 64, 64).data;
    let count = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b, a] = pixels.slice(i, i + 4);
      if (a > 0 && Math.max(r, g, b) - Math.min(r, g, b) > 60) count += 1;
    }
    return count;
  };
  const report = {};
  for (const [tab, page, emoji, marker] of [
    ['Criar voz por descrição', 'voice-design', '🟢', () => [...document.querySelectorAll('span')].find((s) => s.textContent === '🟢' || s.textContent === '🔴')],
    ['Voz Gemini (nuvem)', 'batch', '🎤', () => [...document.querySelectorAll('h2')].find((h) => h.textContent.includes('Escolha sua Voz'))],
  ]) {
    (await until(() => document.querySelector('[role="tab"][aria-label="' + tab + '"]'), 'the tab ' + tab)).click();
    (await until(marker, 'the page ' + page)).scrollIntoView({ block: 'start' });
    await document.fonts.ready;
    await frames();
    await step('shot', { page });
    report[page] = coloured(emoji);
  }
  post(report);
`;

test('the batch page and the voice-design tab draw their emoji in colour', async () => {
  mkdirSync(shots, { recursive: true });
  const steps = {
    shot: async ({ page }: { page: string }) =>
      void execFileSync('import', ['-window', 'root', path.join(shots, `emoji-${page}-window.png`)]),
  };
  const { app, reports } = await openAppWindow(visit, stepRoutes(steps), cleanups);
  const seen = await reports;
  // An empty box is drawn in one grey; a colour emoji has hundreds of coloured pixels.
  expect(seen['voice-design']).toBeGreaterThan(100);
  expect(seen.batch).toBeGreaterThan(100);
  for (const page of ['voice-design', 'batch'])
    expect(existsSync(path.join(shots, `emoji-${page}-window.png`))).toBe(true);
  app.child.kill('SIGTERM');
  expect(await app.exited).toEqual({ code: 0, signal: null });
}, 180_000);
