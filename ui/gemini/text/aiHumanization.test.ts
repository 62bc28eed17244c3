// @vitest-environment node
import { describe, expect, test, vi } from 'vitest';

import { geminiStandinSession } from '../../testing/geminiStandin';
import { buildHumanizationPrompt, keepsScriptWhole } from './aiHumanization';
import { geminiApiOrigin } from '../geminiApi';

const KEY = 'AIzaSyStandinKey-0000000000000000000001';
const session = geminiStandinSession(geminiApiOrigin);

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
    [
      1,
      { addPauses: false },
      'Seja muito conservador',
      '- Mantenha 95% do texto exatamente igual',
      ['- Hesitações leves', '- Conectivos suaves'],
    ],
    [
      3,
      { addHesitations: false, addConversational: false },
      'Seja muito criativo',
      '- Preserve TUDO e não transforme o texto em outro roteiro',
      ['- Pausas naturais'],
    ],
    [
      5,
      { addPauses: false, addHesitations: false },
      'Equilibre criatividade',
      '- Seja expressivo dentro dos recursos permitidos',
      ['- Conectivos suaves'],
    ],
  ])('level %j with %j', (level, toggles, instruction, levelLine, permitted) => {
    const lines = buildHumanizationPrompt('Texto.', level, toggles).split('\n');
    expect(lines[6]).toBe(`• NÍVEL: ${level}/3`);
    expect(lines[7].startsWith(`• INSTRUÇÃO: ${instruction}`)).toBe(true);
    expect(lines).toContain(levelLine);
    const start = lines.indexOf('PERMITIDO (adicione APENAS quando apropriado):') + 1;
    expect(lines.slice(start, start + permitted.length + 1).map((line) => line.split(':')[0])).toEqual([
      ...permitted,
      '',
    ]);
  });
});

describe('keepsScriptWhole', () => {
  const words = (n: number) => Array.from({ length: n }, (_, i) => `palavra${i}`).join(' ');
  test.each([
    ['an answer that only adds', words(100), `hum... ${words(50)}, né? ${words(100).slice(words(50).length)}`, true],
    ['an answer equal to the script', words(100), words(100), true],
    ['an answer that drops 4 % of the words', words(100), words(96) + ' '.repeat(4 * 10) + 'a b c d', false],
    ['an answer 6 % shorter', 'a'.repeat(100), 'a'.repeat(94), false],
    [
      'an answer 5 % shorter with every word',
      `${'a'.repeat(95)} ${'b'.repeat(4)}`,
      `${'a'.repeat(91)} ${'b'.repeat(4)}`,
      true,
    ],
    ['dropped words of two units do not count', `${words(20)} de um o a`, `${words(20)}, né, hum, sabe`, true],
    ['an empty script', '', 'qualquer coisa', true],
  ])('%s: %s', (_case, script, answer, kept) => {
    expect(keepsScriptWhole(script, answer)).toBe(kept);
  });
});

describe('applyAiHumanization', () => {
  // A script that the local humanization leaves as it is: no long sentence, no long line.
  const script = 'Bom dia a todos. Hoje falamos de um tema importante para todos nós. Vamos começar agora.';

  // A page that was just loaded: the director's pacing starts afresh.
  async function humanize(
    ...args: [text: string, level: unknown, toggles?: Record<string, boolean>, signal?: AbortSignal]
  ) {
    vi.resetModules();
    const { applyAiHumanization } = await import('./aiHumanization');
    const [text, level, toggles, signal] = args;
    return applyAiHumanization(text, level, KEY, toggles, signal);
  }
  const requests = async () => (await session.standin.log()).filter((entry) => entry.path === '/v1beta/interactions');

  test('takes an answer that only adds, trimmed, and sends the humanization prompt', async () => {
    const answer = `hum... ${script.replace('importante', 'importante, né,')}`;
    await session.standin.script({ director_text: `  ${answer}\n` });
    expect(await humanize(script, 3, { addPauses: false })).toBe(answer);
    const [request] = await requests();
    expect(request.body).toEqual({
      model: 'gemini-3.5-flash-lite',
      input: buildHumanizationPrompt(script, 3, { addPauses: false }),
    });
  });

  test.each([
    ['an answer that dropped words', { director_text: script.replace(' importante para todos nós', '') }],
    [
      'a refused request',
      { faults: [{ route: 'interactions' as const, fault: 'http_error' as const, http: 400, message: 'Bad.' }] },
    ],
    [
      'an answer without text',
      { faults: [{ route: 'interactions' as const, fault: 'answer' as const, http: 200, body: { output_text: '' } }] },
    ],
  ])('falls back to the local humanization after %s', async (_case, standinScript) => {
    await session.standin.script(standinScript);
    expect(await humanize(script, 2)).toBe(script);
    expect(await requests()).toHaveLength(1);
  });

  test('falls back without a request when cancelled, and leaves a blank script or one with nothing asked alone', async () => {
    const controller = new AbortController();
    controller.abort();
    expect(await humanize(script, 2, {}, controller.signal)).toBe(script);
    expect(await humanize('  \n ', 2)).toBe('  \n ');
    expect(await humanize(script, 2, { addPauses: false, addHesitations: false, addConversational: false })).toBe(
      script,
    );
    expect(await requests()).toHaveLength(0);
  });
});
