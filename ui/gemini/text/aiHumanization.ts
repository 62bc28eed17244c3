// The humanization that a Gemini text model performs, with the check that
// its answer kept the script whole and the local humanization to fall back to.

import { applyBasicHumanization } from './basicHumanization';
import type { HumanizationToggles } from '../speech/emotionTtsForm';
import { runTextDirector } from './textDirector';

const levelInstructions: Readonly<Record<number, string>> = {
  1: 'Seja muito conservador, faça apenas ajustes sutis e naturais',
  2: 'Equilibre criatividade com naturalidade, adicione elementos conversacionais moderados',
  3: 'Seja muito criativo e expressivo, adicione personalidade marcante',
};

const levelLines: Readonly<Record<number, readonly string[]>> = {
  1: ['- Faça apenas ajustes sutis e naturais', '- Mantenha 95% do texto exatamente igual'],
  2: ['- Equilibre naturalidade com preservação do texto original', '- Use os recursos permitidos moderadamente'],
  3: ['- Seja expressivo dentro dos recursos permitidos', '- Preserve TUDO e não transforme o texto em outro roteiro'],
};

export function buildHumanizationPrompt(text: string, level: unknown, toggles: HumanizationToggles = {}): string {
  const { addPauses = true, addHesitations = true, addConversational = true } = toggles;
  const known = level === 1 || level === 2 || level === 3;
  const permitted = [
    addPauses && '- Pausas naturais: "..." entre frases',
    addHesitations && '- Hesitações leves: "hum", "eh", "bem"',
    addConversational && '- Conectivos suaves: "então", "né", "sabe"',
  ].filter((line): line is string => typeof line === 'string');
  return [
    'REGRA CRÍTICA: PRESERVE TODO O CONTEÚDO ORIGINAL!',
    'JAMAIS remova parágrafos, frases ou informações importantes. Apenas adicione elementos naturais.',
    '',
    'Você é um especialista em humanização de texto para narração. Sua missão é APENAS adicionar elementos naturais ao texto, MANTENDO 100% do conteúdo original.',
    '',
    'CONFIGURAÇÃO:',
    `• NÍVEL: ${String(level)}/3`,
    `• INSTRUÇÃO: ${levelInstructions[known ? level : 2]}`,
    '',
    'PROIBIDO:',
    '- Remover ou cortar qualquer parte do texto original',
    '- Resumir ou encurtar o conteúdo',
    '- Pular parágrafos ou frases',
    '- Alterar o significado das frases',
    '',
    'PERMITIDO (adicione APENAS quando apropriado):',
    ...permitted,
    '',
    `NÍVEL ${String(level)} - INSTRUÇÕES:`,
    ...levelLines[known ? level : 3],
    '',
    'TEXTO ORIGINAL (PRESERVE COMPLETAMENTE):',
    text,
    '',
    'RESULTADO: Retorne o texto com elementos naturais ADICIONADOS, mantendo 100% do conteúdo original intacto.',
  ].join('\n');
}

const countLongWords = (text: string) =>
  text
    .trim()
    .split(/\s+/)
    .filter((word) => word.length > 2).length;

// Percent lost from the original; nothing to lose counts as no loss.
const lossPercent = (original: number, answer: number) => (original > 0 ? ((original - answer) / original) * 100 : 0);

// An answer that drops more than 5 % of the characters or 3 % of the words
// longer than two units lost part of the script.
export function keepsScriptWhole(text: string, answer: string): boolean {
  return lossPercent(text.length, answer.length) <= 5 && lossPercent(countLongWords(text), countLongWords(answer)) <= 3;
}

export async function applyAiHumanization(
  text: string,
  level: unknown,
  apiKey: string,
  toggles: HumanizationToggles = {},
  signal?: AbortSignal,
): Promise<string> {
  const { addPauses = true, addHesitations = true, addConversational = true } = toggles;
  // A blank script has nothing to keep, so any answer would pass the check.
  if ((!addPauses && !addHesitations && !addConversational) || text.trim() === '') return text;
  // Whatever goes wrong, cancellation included, the local humanization stands in.
  try {
    const answer = (await runTextDirector(buildHumanizationPrompt(text, level, toggles), apiKey, signal)).trim();
    if (answer === '') return text;
    return keepsScriptWhole(text, answer) ? answer : applyBasicHumanization(text, level, toggles);
  } catch {
    return applyBasicHumanization(text, level, toggles);
  }
}
