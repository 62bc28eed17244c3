// The second page's tag analysis of its transcript: the 3.8 director and
// the page's analysis line.

import type { PageNotice } from '../pageNotice';
import type { TagAnalysisProfile } from '../useTagAnalysis';
import { analyzeTagsGemini38, type TagAnalysisResult } from '../../gemini/text/tagAnalysis38';

export const ANALYSIS_LABEL = 'Analisando roteiro com Gemini 3.5 Flash-Lite';

export function analysisOutcomeMessage(added: number, discarded: number, total: number, changed: boolean): string {
  if (!changed) {
    return discarded > 0
      ? `A análise foi descartada em ${discarded}/${total} trecho(s) para preservar suas palavras. O texto original foi mantido nesses pontos.`
      : 'Nenhuma tag pontual foi necessária; o texto foi mantido como está.';
  }
  const count = added === 1 ? '1 tag proposta' : `${added} tags propostas`;
  return discarded > 0
    ? `${count}; ${discarded} trecho(s) inseguro(s) foi(ram) mantido(s) sem alteração.`
    : `${count}. Revise antes de aplicar.`;
}

const line = (message: string): PageNotice => ({ type: 'info', message });

export const transcriptTagAnalysis: TagAnalysisProfile<TagAnalysisResult> = {
  direct: (transcript, onProgress, signal) =>
    analyzeTagsGemini38(transcript, ({ current, total }) => onProgress(current, total), signal),
  outcome: (result, transcript) =>
    line(
      analysisOutcomeMessage(result.addedTags, result.discardedChunks, result.totalChunks, result.text !== transcript),
    ),
  texts: {
    blank: { type: 'warning', message: 'Digite a transcrição antes de analisar as tags.' },
    // the line is emptied
    started: line(''),
    cancelled: line('Análise cancelada. A transcrição original foi preservada.'),
    failure: 'Não foi possível analisar as tags agora.',
  },
};
