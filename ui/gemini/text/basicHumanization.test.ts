import { describe, expect, test } from 'vitest';

import { applyBasicHumanization, normalizeCreativityLevel } from './basicHumanization';

// Hands out the numbers given, in order, then the last one for ever.
function scripted(...numbers: number[]) {
  let next = 0;
  return () => numbers[Math.min(next++, numbers.length - 1)];
}

// A seeded generator for runs over many draws.
function seeded(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

const long = 'Uma frase longa o bastante para ganhar uma pausa natural no fim dela';
const line = (start: string) => `${start} ${'e continua com bastante texto '.repeat(4)}`;
const allOff = { addPauses: false, addHesitations: false, addConversational: false };

describe('applyBasicHumanization', () => {
  test('with every toggle off returns the text untouched', () => {
    expect(applyBasicHumanization(`${long}. Oi! ${line('Olá')}`, 3, allOff, () => 0)).toBe(
      `${long}. Oi! ${line('Olá')}`,
    );
  });

  test.each([
    ['a pause before the mark of a long sentence', `${long}. Curta.`, 2, [0.29, 0], `${long}.... Curta.`],
    ['the shorter pause when the choice falls on it', `${long}? Curta.`, 2, [0.1, 0.5], `${long}..? Curta.`],
    ['no pause when the draw reaches the probability', `${long}. Curta.`, 2, [0.3], `${long}. Curta.`],
    ['level 1 pauses less often', `${long}. Curta.`, 1, [0.2], `${long}. Curta.`],
    ['no pause for a piece of 50 units or less', `${'a'.repeat(50)}. Curta.`, 3, [0], `${'a'.repeat(50)}. Curta.`],
  ])('%s', (_case, text, level, draws, expected) => {
    expect(
      applyBasicHumanization(text, level, { addHesitations: false, addConversational: false }, scripted(...draws)),
    ).toBe(expected);
  });

  test.each([
    ['Olá', 0, 'hum... Olá'],
    ['  Bom', 0.5, '  eh... Bom'],
    ['Então', 0.9, 'bem... Então'],
  ])('a long line beginning with %j may open with a hesitation', (start, choice, opening) => {
    const humanized = applyBasicHumanization(line(start), 2, { addPauses: false }, scripted(0, choice));
    expect(humanized).toBe(line(opening));
  });

  test.each([['É'], ['1990'], ['olá'], ['"Olá']])('a line beginning with %j never hesitates', (start) => {
    expect(applyBasicHumanization(line(start), 3, { addPauses: false, addConversational: false }, () => 0)).toBe(
      line(start),
    );
  });

  test('a line of 100 units or less never hesitates', () => {
    const short = `Olá ${'x'.repeat(96)}`;
    expect(applyBasicHumanization(`${short}\n${line('Olá')}`, 2, { addPauses: false }, () => 0)).toBe(
      `${short}\n${line('hum... Olá')}`,
    );
  });

  test('level 3 turns a sentence end into a conversational tag question', () => {
    expect(
      applyBasicHumanization(
        'Vamos lá. Agora sim! Fim',
        3,
        { addPauses: false, addHesitations: false },
        scripted(0, 0, 0, 0.9),
      ),
    ).toBe('Vamos lá, né. Agora sim, certo! Fim');
  });

  test.each([
    [1, false, false],
    [2, true, false],
    [3, true, true],
    [7, true, false],
    ['2', true, false],
  ])('level %j: hesitations %s, conversational fillers %s', (level, hesitates, converses) => {
    const text = `${line('Olá')}. Sim. Claro!\n${line('Bem')}`;
    const humanized = applyBasicHumanization(text, level, {}, () => 0);
    expect(/\b(hum|eh|bem)\.\./.test(humanized)).toBe(hesitates);
    expect(/, (né|certo)[.!?]/.test(humanized)).toBe(converses);
    expect(humanized).toContain(`${'e continua com bastante texto '.repeat(3)}`);
  });

  test('over many draws only adds, and keeps every word in order', () => {
    const text = Array.from({ length: 40 }, (_, i) => `${line(i % 2 ? 'Olá' : 'Então')}. Parágrafo ${i}! Certo?`).join(
      '\n',
    );
    const words = (value: string) => value.split(/[\s.,!?]+/).filter(Boolean);
    for (const seed of [1, 2, 3]) {
      const humanized = applyBasicHumanization(text, 3, {}, seeded(seed));
      expect(humanized).not.toBe(text);
      const added = new Set(['hum', 'eh', 'bem', 'né', 'certo']);
      expect(words(humanized).filter((word) => !added.has(word))).toEqual(
        words(text).filter((word) => !added.has(word)),
      );
    }
  });

  test('a failing random source leaves the text as it was', () => {
    const broken = () => {
      throw new Error('sem números');
    };
    expect(applyBasicHumanization(`${long}. Curta.`, 2, {}, broken)).toBe(`${long}. Curta.`);
  });
});

test.each([
  [1, 1],
  [2, 2],
  [3, 3],
  [0, 2],
  [4, 2],
  ['3', 2],
  [null, 2],
  [Number.NaN, 2],
])('level %j is read as %i', (level, expected) => {
  expect(normalizeCreativityLevel(level)).toBe(expected);
});
