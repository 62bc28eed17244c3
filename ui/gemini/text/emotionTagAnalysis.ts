// The emotion tag analysis: the text director annotates a script chunk by
// chunk with catalogue tags, and only answers that kept the script whole and
// stayed within the budgets are taken.

import { runTextDirector } from './textDirector';
import { throwIfPipelineCancelled } from '../../lib/pipelineCancellation';
import {
  buildTagAnalysisPrompt,
  countWords,
  maxNewTagCount,
  minNewTagCount,
  pauseTagBudget,
  splitBudget,
  validateAnnotation,
  withOuterSpaceOf,
} from './tagAnnotation';
import { chunkTextForAnalysis } from './textChunking';

export interface EmotionTagAnalysis {
  text: string;
  discardedChunks: number;
  totalChunks: number;
}

export type AnalysisProgress = (current: number, total: number) => void;

// A director failure ends the analysis with that error: nothing partial is returned.
export async function analyzeEmotionTags(
  text: string,
  apiKey: string,
  onProgress?: AnalysisProgress,
  signal?: AbortSignal,
): Promise<EmotionTagAnalysis> {
  const chunks = chunkTextForAnalysis(text);
  const words = countWords(text);
  const tagShares = splitBudget(maxNewTagCount(words), chunks);
  const pauseShares = splitBudget(pauseTagBudget(words), chunks);
  const annotated: string[] = [];
  let discardedChunks = 0;
  for (const chunk of chunks) {
    throwIfPipelineCancelled(signal);
    onProgress?.(chunk.index + 1, chunks.length);
    // White space alone has nothing to annotate: no request is spent on it.
    if (chunk.text.trim() === '') {
      annotated.push(chunk.text);
      continue;
    }
    const maximum = tagShares[chunk.index];
    const limits = { maximum, minimum: minNewTagCount(maximum, chunk.text), pauseLimit: pauseShares[chunk.index] };
    const answer = await runTextDirector(buildTagAnalysisPrompt(chunk, limits), apiKey, signal);
    const verdict = validateAnnotation(answer, chunk.text);
    throwIfPipelineCancelled(signal);
    if (verdict.discarded) discardedChunks += 1;
    annotated.push(withOuterSpaceOf(chunk.text, verdict.text));
  }
  return { text: validateAnnotation(annotated.join(''), text).text, discardedChunks, totalChunks: chunks.length };
}
