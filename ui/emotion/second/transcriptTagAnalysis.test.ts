// @vitest-environment node
import { expect, test } from 'vitest';

import { analysisOutcomeMessage } from './transcriptTagAnalysis';

test.each([
  [1, 0, 1, true, '1 tag proposta. Revise antes de aplicar.'],
  [3, 1, 4, true, '3 tags propostas; 1 trecho(s) inseguro(s) foi(ram) mantido(s) sem alteração.'],
  [
    0,
    2,
    3,
    false,
    'A análise foi descartada em 2/3 trecho(s) para preservar suas palavras. O texto original foi mantido nesses pontos.',
  ],
  [0, 0, 2, false, 'Nenhuma tag pontual foi necessária; o texto foi mantido como está.'],
])('%i added, %i of %i discarded, changed %s', (added, discarded, total, changed, message) => {
  expect(analysisOutcomeMessage(added, discarded, total, changed)).toBe(message);
});
