// @vitest-environment node
// The tag analysis against the Gemini stand-in on a real loopback socket; the
// director's 6 s pacing passes on a fake clock.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useFakeClockFetch, type FakeClockFetch } from '../../testing/fakeClockFetch';
import { directorAnswers, geminiStandinSession } from '../../testing/geminiStandin';
import { geminiApiOrigin } from '../geminiApi';
import { chunkTextForAnalysis } from './textChunking';

const KEY = 'AIzaSyStandinKey-0000000000000000000001';
const session = geminiStandinSession(geminiApiOrigin);
let clock: FakeClockFetch;
let analyzeEmotionTags: typeof import('./emotionTagAnalysis').analyzeEmotionTags;

beforeEach(async () => {
  vi.resetModules();
  ({ analyzeEmotionTags } = await import('./emotionTagAnalysis'));
  clock = useFakeClockFetch(geminiApiOrigin);
});
afterEach(() => clock.restore());

const answers = (...texts: string[]) => session.standin.script(directorAnswers(...texts));
const prompts = async () =>
  (await session.standin.log())
    .filter((entry) => entry.path === '/v1beta/interactions')
    .map((entry) => entry.body.input as string);

function analyze(text: string, signal?: AbortSignal) {
  const progress: [number, number][] = [];
  const result = clock.settle(
    analyzeEmotionTags(text, KEY, (current, total) => progress.push([current, total]), signal),
  );
  return { result, progress };
}

const scene = 'Eu abri a porta e... não havia ninguém. Mas então ouvi passos atrás de mim.';

describe('analyzeEmotionTags', () => {
  test('takes an annotation that kept the script, and asks with the chunk and its budget', async () => {
    await answers('```text\nEu abri a porta e... não havia ninguém. [gasp] Mas então ouvi passos atrás de mim.\n```');
    const { result, progress } = analyze(`\n  ${scene}  \n`);
    expect(await result).toEqual({
      text: 'Eu abri a porta e... não havia ninguém. [gasp] Mas então ouvi passos atrás de mim.',
      discardedChunks: 0,
      totalChunks: 1,
    });
    expect(progress).toEqual([[1, 1]]);
    const [prompt] = await prompts();
    expect(prompt).toContain('\n5. Add up to 2 new tags in total and no more than 0 new pause tag(s).\n');
    expect(prompt.endsWith(`CURRENT TRANSCRIPT TO ANNOTATE:\n<transcript>\n\n  ${scene}  \n\n</transcript>`)).toBe(
      true,
    );
    expect(prompt).toContain('<previous-context>\n\n</previous-context>');
  });

  test.each([
    ['a changed word', scene.replace('porta', 'janela')],
    ['an unknown tag', scene.replace('Mas', '[happy] Mas')],
    ['a tag with odd spacing', scene.replace('Mas', '[ Gasp ] Mas')],
    ['a commentary', `Claro! Aqui está:\n${scene}`],
  ])('refuses %s and keeps the chunk as it was', async (_case, answer) => {
    await answers(answer);
    expect(await analyze(` ${scene}`).result).toEqual({ text: scene, discardedChunks: 1, totalChunks: 1 });
  });

  test('goes chunk by chunk, 6 s apart, keeps each chunk’s white space and counts the refused ones', async () => {
    const paragraph = (n: number) =>
      `${`Parágrafo ${n} com uma frase que continua por um bom tempo sem parar.`.repeat(20)}\n\n`;
    const text = paragraph(1) + paragraph(2) + paragraph(3);
    const chunks = chunkTextForAnalysis(text).map((chunk) => chunk.text);
    expect(chunks).toHaveLength(3);
    await answers(
      `[serious] ${chunks[0].trim()}`,
      chunks[1].replace('Parágrafo', 'Capítulo'),
      `${chunks[2].trim()} [sighs]`,
    );
    const t0 = Date.now();
    const { result, progress } = analyze(text);
    expect(await result).toEqual({
      text: `[serious] ${chunks[0]}${chunks[1]}${chunks[2].trim()} [sighs]`,
      discardedChunks: 1,
      totalChunks: 3,
    });
    expect(progress).toEqual([
      [1, 3],
      [2, 3],
      [3, 3],
    ]);
    expect(clock.starts.map((start) => start - t0)).toEqual([0, 6_000, 12_000]);
    const sent = await prompts();
    expect(sent[1]).toContain(`<previous-context>\n${chunks[0].slice(-500)}\n</previous-context>`);
    expect(sent[1]).toContain(`<next-context>\n${chunks[2].slice(0, 500)}\n</next-context>`);
  });

  test('returns the script trimmed when the chunks together pass the whole script’s limit', async () => {
    // 95 words a chunk allow 2 new tags each, 190 words only 3 in all.
    const half = `${'Maravilhas '.repeat(95)}\n\n`;
    const text = half + half;
    const chunks = chunkTextForAnalysis(text).map((chunk) => chunk.text);
    expect(chunks).toHaveLength(2);
    await answers(`[sighs] [laughs] ${chunks[0].trim()}`, `[gasp] [yawn] ${chunks[1].trim()}`);
    expect(await analyze(text).result).toEqual({ text: text.trim(), discardedChunks: 0, totalChunks: 2 });
  });

  test('sends nothing for an empty script or a chunk of white space alone', async () => {
    expect(await analyze('').result).toEqual({ text: '', discardedChunks: 0, totalChunks: 0 });
    const text = `abc${' '.repeat(4000)}def`;
    await answers('abc', 'def');
    // The whole passes the same check as a chunk, which turns runs of spaces into one.
    expect(await analyze(text).result).toEqual({ text: 'abc def', discardedChunks: 0, totalChunks: 3 });
    expect(await prompts()).toHaveLength(2);
  });

  test('ends with the director’s error, with nothing partial', async () => {
    await session.standin.script({
      faults: [{ route: 'interactions', fault: 'http_error', http: 403, message: 'Permission denied. Check the key.' }],
    });
    await expect(analyze(scene).result).rejects.toMatchObject({
      name: 'GeminiTextDirectorRequestError',
      message: 'Permission denied',
      statusCode: 403,
    });
  });

  test('a cancelled analysis ends with the cancellation error and sends nothing more', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(analyze(scene, controller.signal).result).rejects.toMatchObject({
      name: 'AbortError',
      message: 'Operacao cancelada pelo usuario.',
    });
    expect(await prompts()).toEqual([]);
  });
});
