// How long the text operations of the cloud pages take on a 5 MB script.
// Run: cd ui && npx vitest bench --run cloud/scriptText.bench.ts
import { bench, describe } from 'vitest';

import { applyBasicHumanization } from './basicHumanization';
import { countGraphemes } from './graphemes';
import { validateAnnotation } from './tagAnnotation';
import { chunkTextForAnalysis, chunkTextForSpeech } from './textChunking';

const paragraph =
  'Era uma vez, numa cidade à beira-mar, uma narradora que lia histórias em voz alta. [sighs] Ela dizia: "Olá, meus amigos!" ' +
  'E todos ouviam com atenção 😀, até o último capítulo... Será que a história termina bem? <short pause> Ninguém sabia.\n\n';
const script = paragraph.repeat(Math.ceil(5_000_000 / paragraph.length)).slice(0, 5_000_000);
const options = { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`a script of ${script.length.toLocaleString('en')} units`, () => {
  bench('chunkTextForSpeech', () => void chunkTextForSpeech(script), options);
  bench('chunkTextForAnalysis', () => void chunkTextForAnalysis(script), options);
  bench('countGraphemes', () => void countGraphemes(script), options);
  bench('validateAnnotation of the whole script', () => void validateAnnotation(script, script), options);
  bench('applyBasicHumanization at level 3', () => void applyBasicHumanization(script, 3), options);
});
