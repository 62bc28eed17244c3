// The batch page's operations on a fake clock against a scripted fetch, with
// the keys in the host's protected store: what a lost key, a dropped
// connection and leaving the page do to a run.
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { installProtectedStore, removeProtectedStore, type ProtectedStore } from '../testing/protectedStore';
import type { ScriptFile } from './scriptFiles';
import { loadGeminiKeys } from '../gemini/keys/geminiKeys';
import { GEMINI_NETWORK_MESSAGE } from '../gemini/geminiSpeech';
import { PARTIAL_STATUS, useBatchRun } from './useBatchRun';

type Answer = 'ok' | 'hang' | 'drop';
let answers: Answer[];
let requests: { key: string; signal: AbortSignal }[];
let store: ProtectedStore;
// run as each request is sent, in order
let onRequest: (() => void)[];

const audio = () =>
  new Response(
    JSON.stringify({
      status: 'completed',
      outputs: [{ type: 'audio', sample_rate: 24_000, data: btoa('\u0001\u0002'.repeat(240)) }],
    }),
    { status: 200 },
  );

beforeEach(async () => {
  store = installProtectedStore({ gemini_keys: JSON.stringify(['k1', 'k2']) });
  // the bridge's command piece is loaded on first use: once, before the clock stops
  await loadGeminiKeys();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  answers = [];
  requests = [];
  onRequest = [];
  vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
    requests.push({ key: (init.headers as Record<string, string>)['x-goog-api-key'], signal: init.signal! });
    onRequest.shift()?.();
    const next = answers.shift() ?? 'ok';
    if (next === 'drop') return Promise.reject(new TypeError('Failed to fetch'));
    if (next === 'hang')
      return new Promise((_, reject) =>
        init.signal!.addEventListener('abort', () => reject(init.signal!.reason), { once: true }),
      );
    return Promise.resolve(audio());
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  removeProtectedStore();
});

const file = (name: string, chunks = 1): ScriptFile => {
  const content = Array.from({ length: chunks }, (_, i) => `Parte ${i + 1} ${'x'.repeat(3_000)}.`).join(' ');
  return { name, size: content.length, content, originalFile: new File([content], name) };
};
const choices = (files: ScriptFile[]) => ({ files, voice: 'Kore', format: 'wav' as const, direction: '' });

async function openPage() {
  const page = renderHook(() => useBatchRun());
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(page.result.current.keys).toEqual(['k1', 'k2']);
  return page;
}

// Moves the fake clock until the operation ends.
async function runToEnd(run: Promise<void>) {
  let done = false;
  void run.finally(() => (done = true));
  while (!done) await act(() => vi.advanceTimersToNextTimerAsync());
}

test('a key list emptied mid-run ends the run with its message; the finished results stay', async () => {
  const page = await openPage();
  onRequest = [() => store.secrets.set('gemini_keys', '[]')];
  let run!: Promise<void>;
  act(() => void (run = page.result.current.start(choices([file('a.txt'), file('b.txt'), file('c.txt')]))));
  await runToEnd(run);
  const state = page.result.current;
  expect([state.status, state.busy, state.results.map((result) => result.fileName), requests.length]).toEqual([
    'Erro durante o processamento.: Nenhuma chave Gemini configurada.',
    false,
    ['a.wav'],
    1,
  ]);
});

test('a dropped connection on a later chunk keeps the partial audio with its recovery; the run goes on', async () => {
  const page = await openPage();
  answers = ['ok', 'drop', 'ok'];
  let run!: Promise<void>;
  act(() => void (run = page.result.current.start(choices([file('a.txt', 2), file('b.txt')]))));
  await runToEnd(run);
  const [a, b] = page.result.current.results;
  expect([a.fileName, a.segments.length, a.recovery?.failedChunkIndex, a.recovery?.errorMessage]).toEqual([
    'a.wav',
    1,
    1,
    GEMINI_NETWORK_MESSAGE,
  ]);
  expect([b.fileName, b.recovery, page.result.current.status]).toEqual(['b.wav', undefined, PARTIAL_STATUS]);
  const [first, second, third] = requests.map((request) => request.key);
  expect([first !== second, third]).toEqual([true, first]);
});

test.each<{ name: string; answers: Answer[]; requestsBeforeLeaving: number }>([
  { name: 'in the pause between chunks', answers: ['ok'], requestsBeforeLeaving: 1 },
  { name: 'during a request', answers: ['ok', 'hang'], requestsBeforeLeaving: 2 },
])(
  'leaving the page $name stops the run and sends nothing more',
  async ({ answers: script, requestsBeforeLeaving }) => {
    const page = await openPage();
    answers = script;
    act(() => void page.result.current.start(choices([file('a.txt', 3)])));
    await act(() => vi.advanceTimersByTimeAsync(requestsBeforeLeaving === 1 ? 100 : 6_100));
    expect(requests).toHaveLength(requestsBeforeLeaving);
    page.unmount();
    expect(requests.at(-1)!.signal.aborted).toBe(requestsBeforeLeaving === 2);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(requests).toHaveLength(requestsBeforeLeaving);
  },
);

test('a run stopped and started again at once: the stopped one, winding down, writes nothing over the new one', async () => {
  const page = await openPage();
  answers = ['hang', 'hang'];
  act(() => void page.result.current.start(choices([file('a.txt'), file('b.txt')])));
  await act(() => vi.advanceTimersByTimeAsync(0));
  act(() => page.result.current.stop());
  expect([page.result.current.status, page.result.current.busy]).toEqual(['Processo cancelado.', false]);
  act(() => void page.result.current.start(choices([file('c.txt')])));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(requests.map((request) => request.signal.aborted)).toEqual([true, false]);
  expect([page.result.current.status, page.result.current.busy, page.result.current.currentFile]).toEqual([
    'Gerando áudio para: c.txt',
    true,
    'c.txt',
  ]);
});
