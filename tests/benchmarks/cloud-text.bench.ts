// The cloud pages' text work on a 5 MB script: chunking for speech and for
// the tag analysis, the character count, basic humanization and the check of
// an annotated script. Each is run a few times and its best time printed.
//
//   cd tests && npx vitest run --config vitest.bench.config.mts benchmarks/cloud-text.bench.ts
import { test } from 'vitest';

import { applyBasicHumanization } from '../../ui/gemini/text/basicHumanization';
import { countGraphemes } from '../../ui/gemini/text/graphemes';
import { validateAnnotation } from '../../ui/gemini/text/tagAnnotation';
import { chunkTextForAnalysis, chunkTextForSpeech } from '../../ui/gemini/text/textChunking';

const paragraph =
  'Era uma vez, numa cidade à beira-mar, uma narradora que lia histórias em voz alta. [sighs] Ela dizia: "Olá, meus amigos!" ' +
  'E todos ouviam com atenção 😀, até o último capítulo... Será que a história termina bem? <short pause> Ninguém sabia.\n\n';
const script = paragraph.repeat(Math.ceil(5_000_000 / paragraph.length)).slice(0, 5_000_000);

function best(run: () => unknown): number {
  let fastest = Infinity;
  for (let round = 0; round < 3; round += 1) {
    const start = performance.now();
    run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

test('text work on a script of 5,000,000 UTF-16 units', () => {
  const rows = [
    ['chunkTextForSpeech', () => chunkTextForSpeech(script)],
    ['chunkTextForAnalysis', () => chunkTextForAnalysis(script)],
    ['countGraphemes', () => countGraphemes(script)],
    ['applyBasicHumanization, level 3', () => applyBasicHumanization(script, 3)],
    ['validateAnnotation of the whole script', () => validateAnnotation(script, script)],
  ] as const;
  const lines = rows.map(([name, run]) => `  ${name.padEnd(40)} ${best(run).toFixed(1).padStart(8)} ms`);
  console.log(`cloud text work, 5 MB script, best of 3:\n${lines.join('\n')}`);
});
