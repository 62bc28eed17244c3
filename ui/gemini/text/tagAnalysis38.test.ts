// @vitest-environment node
// The rules of the 3.8 tag analysis, and the analysis itself against the
// Gemini stand-in on a real loopback socket with the director's pacing on a
// fake clock.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { geminiApiOrigin } from '../geminiApi';
import { useFakeClockFetch, type FakeClockFetch } from '../../testing/fakeClockFetch';
import { directorAnswers, geminiStandinSession } from '../../testing/geminiStandin';
import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';
import {
  buildTagDirectorPrompt,
  evaluateTagProposal,
  maxNewTags,
  minNewTags,
  splitForTagAnalysis,
} from './tagAnalysis38';

const words = (count: number) => Array.from({ length: count }, (_, n) => `palavra${n}`).join(' ');

describe('tag budgets', () => {
  test.each([
    [0, 1, 0],
    [1, 1, 0],
    [70, 1, 0],
    [71, 2, 0],
    [79, 2, 0],
    [80, 2, 2],
    [140, 2, 2],
    [141, 3, 3],
    [210, 3, 3],
    [211, 4, 3],
    [280, 4, 3],
    [2730, 39, 29],
    [2731, 40, 29],
    [9000, 40, 29],
  ])('%i words: at most %i, at least %i', (count, maximum, minimum) => {
    expect([maxNewTags(words(count)), minNewTags(words(count))]).toEqual([maximum, minimum]);
  });

  test('words are runs of non-white space, tags and markings included', () => {
    expect(maxNewTags(`  ${words(68)} <sigh>\n[sigh]  `)).toBe(1);
    expect(maxNewTags(`${words(69)} <sigh> [sigh]`)).toBe(2);
  });
});

describe('splitForTagAnalysis', () => {
  const lengths = (text: string) => splitForTagAnalysis(text).map((chunk) => chunk.length);
  test.each<[string, string, number[]]>([
    ['an empty text', '', [0]],
    ['6,000 characters', 'a'.repeat(6000), [6000]],
    ['13,000 characters without white space', 'a'.repeat(13000), [6000, 6000, 1000]],
    ['a blank line is cut after both line ends', `${'a'.repeat(3000)}\n\n${'b'.repeat(4000)}`, [3002, 4000]],
    [
      'the last boundary wins, whatever its kind',
      `${'a'.repeat(3000)}\n\n${'b'.repeat(1000)}. ${'c'.repeat(3000)}`,
      [4004, 3000],
    ],
    ['a sentence end at the window’s end', `${'a'.repeat(5999)}.${'b'.repeat(100)}`, [6000, 100]],
    [
      'a point inside a word is no boundary',
      `${'a'.repeat(3500)} ${'b'.repeat(1000)}.${'c'.repeat(2000)}`,
      [3501, 3001],
    ],
    ['a boundary before 3,000 is not taken', `${'a'.repeat(2999)} ${'b'.repeat(4000)}`, [6000, 1000]],
    ['a boundary at 3,000 is', `${'a'.repeat(3000)} ${'b'.repeat(4000)}`, [3001, 4000]],
    ['a hard cut keeps a character whole', `${'a'.repeat(5999)}😀${'b'.repeat(10)}`, [5999, 12]],
  ])('%s', (_, text, expected) => {
    expect(lengths(text)).toEqual(expected);
    expect(splitForTagAnalysis(text).join('')).toBe(text);
  });
});

describe('evaluateTagProposal', () => {
  const chunk = '\n  Oi, tudo bem? <sigh> Eu voltei.\nE você?  ';
  const core = chunk.trim();
  const keep = { text: chunk, addedTags: 0, discarded: false };
  const drop = { text: chunk, addedTags: 0, discarded: true };
  test.each<[string, string, object]>([
    [
      'one tag added',
      core.replace('Eu', '<breath> Eu'),
      { text: `\n  ${core.replace('Eu', '<breath> Eu')}  `, addedTags: 1, discarded: false },
    ],
    [
      'a fenced reply',
      '```markdown\n' + core.replace('E você', '<short pause> E você') + '\n```',
      { text: `\n  ${core.replace('E você', '<short pause> E você')}  `, addedTags: 1, discarded: false },
    ],
    [
      'a tag in another case',
      core.replace('Eu', '<Short Pause> Eu'),
      { text: `\n  ${core.replace('Eu', '<Short Pause> Eu')}  `, addedTags: 1, discarded: false },
    ],
    [
      'a tag and a line break turned into a space',
      core.replace('Eu', '<breath> Eu').replace('\n', ' '),
      { text: `\n  ${core.replace('Eu', '<breath> Eu').replace('\n', ' ')}  `, addedTags: 1, discarded: false },
    ],
    ['nothing but white space changed', core.replace(' ', '   '), keep],
    ['a tag moved', core.replace(' <sigh>', '').replace('Eu voltei.', 'Eu voltei. <sigh>'), keep],
    ['a word changed', core.replace('voltei', 'cheguei').replace('Eu', '<breath> Eu'), drop],
    ['a comma dropped', core.replace(',', '').replace('Eu', '<breath> Eu'), drop],
    ['the existing tag removed', core.replace(' <sigh>', ''), drop],
    ['two tags where one is allowed', core.replace('Eu', '<breath> Eu').replace('E você', '<laugh> E você'), drop],
    ['an unofficial tag', core.replace('Eu', '<sarcastic> Eu'), drop],
    ['a marking turned into a tag', 'Oi [sigh] tudo', drop],
    ['a commentary', `Claro! ${core.replace('Eu', '<breath> Eu')}`, drop],
    ['an empty reply', '', drop],
  ])('%s', (_, reply, verdict) => {
    expect(evaluateTagProposal(reply, chunk)).toEqual(verdict);
  });

  test('a square-bracket marking counts as a word', () => {
    expect(evaluateTagProposal('Oi <sigh> tudo', 'Oi [sigh] tudo')).toEqual({
      text: 'Oi [sigh] tudo',
      addedTags: 0,
      discarded: true,
    });
  });

  test('the maximum is enforced, the minimum is not', () => {
    const hundred = words(100);
    const withTags = (count: number) => `${Array.from({ length: count }, () => '<sigh>').join(' ')} ${hundred}`;
    expect(evaluateTagProposal(withTags(3), hundred)).toMatchObject({ discarded: true, addedTags: 0 });
    expect(evaluateTagProposal(withTags(2), hundred)).toMatchObject({ discarded: false, addedTags: 2 });
    expect(evaluateTagProposal(withTags(1), hundred)).toMatchObject({ discarded: false, addedTags: 1 });
  });
});

describe('buildTagDirectorPrompt', () => {
  test.each([
    [2, 0, '4. Add up to 2 new tag(s). For long expressive narration'],
    [2, 2, '4. Add between 2 and 2 new tag(s). For long expressive narration'],
  ])('max %i, min %i', (maximum, minimum, rule) => {
    const prompt = buildTagDirectorPrompt('Oi <sigh>\ntudo', maximum, minimum);
    expect(prompt).toContain(`\n${rule}`);
    expect(prompt.startsWith('You are an expert text director for a Gemini 3.8 TTS narration.')).toBe(true);
    expect(prompt.endsWith('\n\n<transcript>\nOi <sigh>\ntudo\n</transcript>')).toBe(true);
    const sections = prompt.split('\n\n');
    expect(sections).toHaveLength(5);
    expect(sections[2].split('\n').slice(0, 1)).toEqual(['Hard rules:']);
    expect(sections[2].split('\n')).toHaveLength(8);
    expect(sections[3].split('\n')).toEqual([
      'Allowed tags:',
      '- <breath> — respiração',
      expect.any(String),
      ...Array(38).fill(expect.any(String)),
    ]);
    expect(sections[3]).toContain('\n- <throat-clearing> \u2014 limpa a garganta\n');
  });
});

describe('analyzeTagsGemini38', () => {
  const KEYS = ['AIzaSyStandinKey-0000000000000000000001', 'AIzaSyStandinKey-0000000000000000000002'];
  const session = geminiStandinSession(geminiApiOrigin);
  let clock: FakeClockFetch;
  let analyzeTagsGemini38: typeof import('./tagAnalysis38').analyzeTagsGemini38;

  beforeEach(async () => {
    vi.stubGlobal('window', globalThis);
    installProtectedStore({ gemini_keys: JSON.stringify(KEYS) });
    vi.resetModules();
    ({ analyzeTagsGemini38 } = await import('./tagAnalysis38'));
    clock = useFakeClockFetch(geminiApiOrigin);
  });
  afterEach(() => {
    clock.restore();
    removeProtectedStore();
    vi.unstubAllGlobals();
  });

  const answers = (...texts: string[]) => session.standin.script(directorAnswers(...texts));
  const requests = async () => (await session.standin.log()).filter((entry) => entry.path === '/v1beta/interactions');

  function analyze(text: string, signal?: AbortSignal) {
    const progress: unknown[] = [];
    const result = clock.settle(analyzeTagsGemini38(text, (step) => progress.push(step), signal));
    return { result, progress };
  }

  test('asks the light text model chunk by chunk with one key, 6 s apart, and sums the verdicts', async () => {
    const paragraph = (n: number) => `Parágrafo ${n}: ${'uma frase que segue devagar e sem pressa. '.repeat(95)}\n\n`;
    const text = paragraph(1) + paragraph(2) + paragraph(3);
    const chunks = splitForTagAnalysis(text);
    expect(chunks).toHaveLength(3);
    const trailing = (chunk: string) => chunk.slice(chunk.trimEnd().length);
    await answers(
      `<breath> ${chunks[0].trim()} <sigh>`,
      chunks[1].replace('uma', 'duas'),
      `${chunks[2].trim()} <short pause>`,
    );
    const { result, progress } = analyze(text);
    expect(await result).toEqual({
      text: `<breath> ${chunks[0].trim()} <sigh>${trailing(chunks[0])}${chunks[1]}${chunks[2].trim()} <short pause>${trailing(chunks[2])}`,
      addedTags: 3,
      discardedChunks: 1,
      totalChunks: 3,
    });
    expect(progress).toEqual([1, 2, 3].map((current) => ({ current, total: 3 })));
    expect(clock.starts.map((start) => start - clock.starts[0])).toEqual([0, 6_000, 12_000]);
    const sent = await requests();
    expect(sent.map((entry) => [entry.model, entry.key])).toEqual(Array(3).fill(['gemini-3.5-flash-lite', KEYS[0]]));
    expect(sent[1].body.input).toBe(buildTagDirectorPrompt(chunks[1], maxNewTags(chunks[1]), minNewTags(chunks[1])));
  });

  test('a failed request ends the analysis with its error and nothing partial, and is not tried again', async () => {
    await session.standin.script({
      faults: [
        { route: 'interactions', fault: 'http_error', http: 503, message: 'The model is overloaded. Try later.' },
      ],
    });
    await expect(analyze('Oi, tudo bem?').result).rejects.toMatchObject({
      name: 'GeminiTextDirectorRequestError',
      message: 'The model is overloaded',
      statusCode: 503,
    });
    expect(await requests()).toHaveLength(1);
  });

  test('without a key it says so and asks nothing', async () => {
    installProtectedStore({ gemini_keys: '[]' });
    await expect(analyze('Oi').result).rejects.toThrow('Configure uma chave Gemini antes de analisar o texto.');
    expect(await requests()).toEqual([]);
  });

  test('a cancelled analysis ends with the signal’s reason, an abort error without one, and sends nothing', async () => {
    const reason = new Error('parou');
    const outcome = (abort: (controller: AbortController) => void) => {
      const controller = new AbortController();
      abort(controller);
      return analyze('Oi', controller.signal).result.catch((error: unknown) => error);
    };
    expect(await outcome((controller) => controller.abort(reason))).toBe(reason);
    expect(await outcome((controller) => controller.abort())).toMatchObject({ name: 'AbortError' });
    expect(await requests()).toEqual([]);
  });
});
