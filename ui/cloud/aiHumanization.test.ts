import { describe, expect, test } from 'vitest';

import { buildHumanizationPrompt, keepsScriptWhole } from './aiHumanization';

describe('buildHumanizationPrompt', () => {
  test('asks level 2 with every toggle for additions only', () => {
    expect(buildHumanizationPrompt('Meu roteiro.\nSegunda linha.', 2)).toBe(
      [
        'REGRA CRÍTICA: PRESERVE TODO O CONTEÚDO ORIGINAL!',
        'JAMAIS remova parágrafos, frases ou informações importantes. Apenas adicione elementos naturais.',
        '',
        'Você é um especialista em humanização de texto para narração. Sua missão é APENAS adicionar elementos naturais ao texto, MANTENDO 100% do conteúdo original.',
        '',
        'CONFIGURAÇÃO:',
        '• NÍVEL: 2/3',
        '• INSTRUÇÃO: Equilibre criatividade com naturalidade, adicione elementos conversacionais moderados',
        '',
        'PROIBIDO:',
        '- Remover ou cortar qualquer parte do texto original',
        '- Resumir ou encurtar o conteúdo',
        '- Pular parágrafos ou frases',
        '- Alterar o significado das frases',
        '',
        'PERMITIDO (adicione APENAS quando apropriado):',
        '- Pausas naturais: "..." entre frases',
        '- Hesitações leves: "hum", "eh", "bem"',
        '- Conectivos suaves: "então", "né", "sabe"',
        '',
        'NÍVEL 2 - INSTRUÇÕES:',
        '- Equilibre naturalidade com preservação do texto original',
        '- Use os recursos permitidos moderadamente',
        '',
        'TEXTO ORIGINAL (PRESERVE COMPLETAMENTE):',
        'Meu roteiro.\nSegunda linha.',
        '',
        'RESULTADO: Retorne o texto com elementos naturais ADICIONADOS, mantendo 100% do conteúdo original intacto.',
      ].join('\n'),
    );
  });

  test.each([
    [1, { addPauses: false }, 'Seja muito conservador', '- Mantenha 95% do texto exatamente igual', ['- Hesitações leves', '- Conectivos suaves']],
    [3, { addHesitations: false, addConversational: false }, 'Seja muito criativo', '- Preserve TUDO e não transforme o texto em outro roteiro', ['- Pausas naturais']],
    [5, { addPauses: false, addHesitations: false }, 'Equilibre criatividade', '- Seja expressivo dentro dos recursos permitidos', ['- Conectivos suaves']],
  ])('level %j with %j', (level, toggles, instruction, levelLine, permitted) => {
    const lines = buildHumanizationPrompt('Texto.', level, toggles).split('\n');
    expect(lines[6]).toBe(`• NÍVEL: ${level}/3`);
    expect(lines[7].startsWith(`• INSTRUÇÃO: ${instruction}`)).toBe(true);
    expect(lines).toContain(levelLine);
    const start = lines.indexOf('PERMITIDO (adicione APENAS quando apropriado):') + 1;
    expect(lines.slice(start, start + permitted.length + 1).map((line) => line.split(':')[0])).toEqual([...permitted, '']);
  });
});

describe('keepsScriptWhole', () => {
  const words = (n: number) => Array.from({ length: n }, (_, i) => `palavra${i}`).join(' ');
  test.each([
    ['an answer that only adds', words(100), `hum... ${words(50)}, né? ${words(100).slice(words(50).length)}`, true],
    ['an answer equal to the script', words(100), words(100), true],
    ['an answer that drops 4 % of the words', words(100), words(96) + ' '.repeat(4 * 10) + 'a b c d', false],
    ['an answer 6 % shorter', 'a'.repeat(100), 'a'.repeat(94), false],
    ['an answer 5 % shorter with every word', `${'a'.repeat(95)} ${'b'.repeat(4)}`, `${'a'.repeat(91)} ${'b'.repeat(4)}`, true],
    ['dropped words of two units do not count', `${words(20)} de um o a`, `${words(20)}, né, hum, sabe`, true],
    ['an empty script', '', 'qualquer coisa', true],
  ])('%s: %s', (_case, script, answer, kept) => {
    expect(keepsScriptWhole(script, answer)).toBe(kept);
  });
});
