// Hostile Gemini answers and outside names in the real window: a test build
// of the interface whose Gemini origin is the stand-in, in the development
// host. A failed completion that quotes the key shows it hidden, audio at a
// rate no speech has fails the block, and script names made of invisible
// characters are shown without them.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';
import { afterEach, beforeAll, expect, test } from 'vitest';

import { runScenarioInDevHost } from '../support/dev-host-scenario';
import { geminiStandinForFile } from '../support/gemini-standin';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';
import { scenarioPageHelpers } from '../support/scenario-page-helpers';
import { buildTestInterface } from '../support/test-pages';

const gemini = geminiStandinForFile();
const cleanups: (() => unknown)[] = [];
let interfaceDir = '';
beforeAll(async () => {
  interfaceDir = await buildTestInterface(gemini.standin.url);
}, 120_000);
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

const shots = path.join(buildDir, 'screenshots');
const KEY = 'AIzaSyDesktopHostileAnswer-0123456789ab';
const BAD_PCM = 'O audio retornado pelo Gemini nao e PCM16 valido.';
const pcm = (seconds: number) =>
  Buffer.from(
    Int16Array.from({ length: 24_000 * seconds }, (_, i) => Math.round(6_000 * Math.sin(i / 8))).buffer,
  ).toString('base64');
const audioAnswer = (rate: Record<string, unknown>) => ({
  route: 'interactions' as const,
  fault: 'answer' as const,
  http: 200,
  body: { status: 'completed', outputs: [{ type: 'audio', data: pcm(2), ...rate }] },
});

// the page asks for a shot of the whole window
const shotRoute = {
  '/step/shot': (request: IncomingMessage, response: ServerResponse) => {
    const name = new URL(request.url ?? '', 'http://127.0.0.1').searchParams.get('name');
    execFileSync('import', ['-window', 'root', path.join(shots, `hostile-${name}-window.png`)]);
    response.writeHead(204).end();
  },
};

const helpers = `
  ${scenarioPageHelpers}
  const shot = (name) => fetch('/step/shot?name=' + name, { method: 'POST' });
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  const report = {};
`;

// Each cloud page opens on a run of its own: a cloud page has no mode tabs.
const emotionScenario = `
  ${helpers}
  const typeInto = (box, text) => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, text);
    box.dispatchEvent(new Event('input', { bubbles: true }));
  };

  await openMode('Emotion TTS 2.0');
  const generate = await until(() => byText('button', 'Gerar áudio com emoção'), 'the generate button');
  await until(() => !generate.disabled, 'the history read');
  const form = () => document.querySelector('section[aria-label="Criar áudio com emoção"]');
  const alertWith = (text) => until(() => [...form().querySelectorAll('[role="alert"]')].find((node) => node.textContent.includes(text)), text);
  typeInto(document.querySelector('#emotiontts2-transcript'), 'Uma frase curta.');
  generate.click();
  report.failed = (await alertWith('Detalhes:')).textContent;
  report.keyInPage = document.documentElement.outerHTML.includes(${JSON.stringify(KEY)});
  (await alertWith('Detalhes:')).scrollIntoView({ block: 'center' });
  await frames();
  await shot('emotion2-key');
  generate.click();
  report.rate = (await alertWith(${JSON.stringify(BAD_PCM)})).textContent;
  report.records = document.querySelectorAll('section[aria-label="Áudios gerados"] > ul > li').length;
  byText('button', 'Trocar voz').click();
  const voices = await until(() => {
    const items = [...document.querySelectorAll('[aria-label="Vozes encontradas"] > li')];
    return items.length === 2 && items;
  }, 'the catalogue listed');
  report.voices = voices.map((item) => item.textContent);
  voices[0].scrollIntoView({ block: 'center' });
  await frames();
  await shot('emotion2-names');
  post(report);
`;

const batchScenario = `
  ${helpers}
  await openMode('Voz Gemini (nuvem)', 'GeminiTTS');
  const transfer = new DataTransfer();
  transfer.items.add(new File(['Uma frase curta.'], 'Ro\\u200Bteiro\\u00AD um\\u2060.txt', { type: 'text/plain' }));
  const zone = await until(() => document.querySelector('button[aria-label="Carregar roteiros"]'), 'the drop zone');
  for (const type of ['dragenter', 'dragover', 'drop']) zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
  const list = await until(() => {
    const items = [...document.querySelectorAll('[aria-label="Roteiros carregados"] li')];
    return items.length === 1 && items;
  }, 'the script listed');
  report.names = list.map((item) => item.querySelector('p').textContent);
  // the start waits for the keys to be read
  const start = await until(() => {
    const button = byText('button', 'Iniciar Geração');
    return button && !button.disabled && button;
  }, 'the start button enabled');
  start.click();
  report.batch = (await until(() => byText('[role="status"]', ${JSON.stringify(BAD_PCM)}), 'the failed block')).textContent;
  list[0].scrollIntoView({ block: 'center' });
  await frames();
  await shot('batch-names');
  post(report);
`;

test('a key quoted by a failed completion is hidden, a rate no speech has fails the block, and invisible names show plain', async () => {
  mkdirSync(shots, { recursive: true });
  const home = tempDir();
  cleanups.push(home.remove);
  await gemini.standin.script({
    catalogue: [
      { id: 'pt-br-invisivel', display_name: '\u200B\u2060\u3164\u115F', language_code: 'pt-BR' },
      { id: 'pt-br-ana', display_name: 'Ana\u200B Cla\u00ADra', language_code: 'pt-BR' },
    ],
    faults: [
      {
        route: 'interactions',
        fault: 'in_progress',
        interaction_status: 'failed',
        errors: [{ message: `API key ${KEY} is not valid. Please pass a valid API key.` }],
      },
      audioAnswer({ mime_type: 'audio/L16;codec=pcm;rate=1' }),
      audioAnswer({ mime_type: 'audio/l16', sample_rate: 100 }),
    ],
  });
  const report = await runScenarioInDevHost(interfaceDir, home.dir, emotionScenario, cleanups, shotRoute);
  expect(report.crashed).toBeUndefined();
  const batchHome = tempDir();
  cleanups.push(batchHome.remove);
  Object.assign(report, await runScenarioInDevHost(interfaceDir, batchHome.dir, batchScenario, cleanups, shotRoute));
  expect(report.crashed).toBeUndefined();
  expect(report.failed).toContain('Detalhes: API key [oculto] is not valid.');
  expect(report.keyInPage).toBe(false);
  expect(report.rate).toContain(BAD_PCM);
  expect(report.records).toBe(0);
  expect(report.voices).toEqual([expect.stringContaining('(sem nome)'), expect.stringContaining('Ana Clara')]);
  expect(report.voices.join('')).not.toMatch(/[\u200B\u00AD\u2060\u3164\u115F]/);
  expect(report.names).toEqual(['Roteiro um.txt']);
  expect(report.batch).toBe(`Erro durante o processamento.: ${BAD_PCM}`);
  const speech = (await gemini.standin.log()).filter(
    (entry) => entry.route === 'interactions' && entry.body?.response_format,
  );
  expect(speech.map((entry) => entry.key)).toEqual([KEY, KEY, KEY]);
}, 240_000);
