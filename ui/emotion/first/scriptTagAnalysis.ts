// The first page's tag analysis of its script: the catalogue's director
// with the next key, and the page's notices.

import { nextGeminiKey } from '../../gemini/keys/geminiKeys';
import { analyzeEmotionTags, type EmotionTagAnalysis } from '../../gemini/text/emotionTagAnalysis';
import { countCatalogueTags } from '../../gemini/text/tagCatalogue';
import type { PageNotice } from '../pageNotice';
import type { TagAnalysisProfile } from '../useTagAnalysis';

const MISSING_KEY_TO_ANALYSE = 'Configure uma chave da API Gemini antes de analisar o texto.';

function outcome(result: EmotionTagAnalysis, script: string): PageNotice {
  if (result.text !== script) {
    const added = Math.max(0, countCatalogueTags(result.text) - countCatalogueTags(script));
    return {
      type: 'info',
      message:
        added > 0
          ? `${added} tag(s) propostas. Revise o roteiro antes de aplicar.`
          : 'A análise propôs alterações às tags existentes. Revise o roteiro antes de aplicar.',
    };
  }
  if (result.discardedChunks > 0)
    return {
      type: 'warning',
      message: `A IA sugeriu alterações inseguras em ${result.discardedChunks}/${result.totalChunks} trecho(s). O texto original foi preservado. Tente analisar novamente.`,
    };
  return {
    type: 'warning',
    message:
      'Nenhuma tag foi necessária: a IA classificou o texto como neutro ou sem mudanças emocionais locais claras.',
  };
}

export const scriptTagAnalysis: TagAnalysisProfile<EmotionTagAnalysis> = {
  async direct(script, onProgress, signal) {
    const key = await nextGeminiKey();
    if (key.trim() === '') throw new Error(MISSING_KEY_TO_ANALYSE);
    return analyzeEmotionTags(script, key, onProgress, signal);
  },
  outcome,
  texts: {
    blank: { type: 'warning', message: 'Digite o texto para analisar emoções.' },
    started: { type: 'info', message: 'Analisando emoções com IA...' },
    cancelled: { type: 'info', message: 'Análise cancelada. Seu roteiro continua como estava.' },
    failure: 'Erro ao analisar emoções',
  },
};
