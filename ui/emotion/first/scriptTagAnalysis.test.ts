// @vitest-environment node
import { expect, test } from 'vitest';

import type { PageNotice } from '../pageNotice';
import { scriptTagAnalysis } from './scriptTagAnalysis';

const SCRIPT = 'Eu abri a porta e... não havia ninguém.';

const result = (text: string, discardedChunks: number, totalChunks: number) => ({
  text,
  discardedChunks,
  totalChunks,
});

test.each<[string, string, ReturnType<typeof result>, PageNotice]>([
  [
    'two tags added',
    SCRIPT,
    result('[sighs] Eu abri a porta e... [gasp] não havia ninguém.', 0, 1),
    { type: 'info', message: '2 tag(s) propostas. Revise o roteiro antes de aplicar.' },
  ],
  [
    'tags moved, none added',
    '[sighs] Eu abri a porta.',
    result('Eu abri a porta. [sighs]', 0, 1),
    {
      type: 'info',
      message: 'A análise propôs alterações às tags existentes. Revise o roteiro antes de aplicar.',
    },
  ],
  [
    'unsafe chunks dropped',
    SCRIPT,
    result(SCRIPT, 1, 3),
    {
      type: 'warning',
      message:
        'A IA sugeriu alterações inseguras em 1/3 trecho(s). O texto original foi preservado. Tente analisar novamente.',
    },
  ],
  [
    'a neutral text',
    SCRIPT,
    result(SCRIPT, 0, 1),
    {
      type: 'warning',
      message:
        'Nenhuma tag foi necessária: a IA classificou o texto como neutro ou sem mudanças emocionais locais claras.',
    },
  ],
])('the outcome: %s', (_, script, analysed, notice) => {
  expect(scriptTagAnalysis.outcome(analysed, script)).toEqual(notice);
});
