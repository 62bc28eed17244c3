// The local, random humanization: Portuguese pauses, hesitations and
// conversational fillers added to a script, never taking anything away.

import type { CreativityLevel, HumanizationToggles } from '../speech/emotionTtsForm';

// A uniform random number in [0, 1); tests pass a seeded one.
export type RandomSource = () => number;

interface LevelProbabilities {
  pause: number;
  hesitation: number;
  conversational: number;
}

const levelProbabilities: Readonly<Record<CreativityLevel, LevelProbabilities>> = {
  1: { pause: 0.2, hesitation: 0.05, conversational: 0.02 },
  2: { pause: 0.3, hesitation: 0.1, conversational: 0.05 },
  3: { pause: 0.4, hesitation: 0.15, conversational: 0.08 },
};

export function normalizeCreativityLevel(level: unknown): CreativityLevel {
  return level === 1 || level === 3 ? level : 2;
}

const pick = <T>(choices: readonly T[], random: RandomSource): T =>
  choices[Math.min(choices.length - 1, Math.floor(random() * choices.length))];

function addPauses(text: string, probability: number, random: RandomSource): string {
  const pieces = text.split(/([.!?])/);
  for (let i = 0; i + 1 < pieces.length; i += 2) {
    if (pieces[i].length > 50 && random() < probability) pieces[i] += pick(['...', '..'], random);
  }
  return pieces.join('');
}

function addHesitations(text: string, probability: number, random: RandomSource): string {
  return text
    .split('\n')
    .map((line) => {
      if (line.length <= 100 || !(random() < probability)) return line;
      const filler = pick(['hum', 'eh', 'bem'], random);
      return line.replace(/^(\s*)([A-Z])/, `$1${filler}... $2`);
    })
    .join('\n');
}

function addConversationalFillers(text: string, probability: number, random: RandomSource): string {
  return text.replace(/([.!?])(\s)/g, (match, mark: string, space: string) =>
    random() < probability ? `, ${pick(['né', 'certo'], random)}${mark}${space}` : match,
  );
}

export function applyBasicHumanization(
  text: string,
  level: unknown,
  toggles: HumanizationToggles = {},
  random: RandomSource = Math.random,
): string {
  const {
    addPauses: pauses = true,
    addHesitations: hesitations = true,
    addConversational: conversational = true,
  } = toggles;
  if (!pauses && !hesitations && !conversational) return text;
  try {
    const normalized = normalizeCreativityLevel(level);
    const probabilities = levelProbabilities[normalized];
    let result = text;
    if (pauses) result = addPauses(result, probabilities.pause, random);
    if (hesitations && normalized >= 2) result = addHesitations(result, probabilities.hesitation, random);
    if (conversational && normalized === 3)
      result = addConversationalFillers(result, probabilities.conversational, random);
    return result.length < text.length * 0.98 ? text : result;
  } catch {
    return text;
  }
}
