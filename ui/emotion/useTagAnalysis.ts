import { useCallback, useState, type RefObject } from 'react';

import { analyzeEmotionTags } from '../gemini/text/emotionTagAnalysis';
import type { EmotionTtsForm } from '../gemini/speech/emotionTtsForm';
import { nextGeminiKey } from '../gemini/keys/geminiKeys';
import { countCatalogueTags } from '../gemini/text/tagCatalogue';
import { errorText } from '../lib/errorText';
import type { Notify } from './pageNotice';
import { useSingleRun } from './useSingleRun';

export interface TagProposal {
  sourceText: string;
  text: string;
}

export interface AppliedTags {
  sourceText: string;
  appliedText: string;
}

interface AnalysisOptions {
  formRef: RefObject<EmotionTtsForm>;
  notify: Notify;
  isBusy: () => boolean;
}

const MISSING_KEY_TO_ANALYSE = 'Configure uma chave da API Gemini antes de analisar o texto.';

// The text director's tag proposal for the script, kept apart from the
// script until the user applies it, and what an undo needs.
export function useTagAnalysis({ formRef, notify, isBusy }: AnalysisOptions) {
  const [proposal, setProposal] = useState<TagProposal | null>(null);
  const [applied, setApplied] = useState<AppliedTags | null>(null);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const run = useSingleRun();
  const { start, finish, abort, isRunning } = run;

  const analyse = useCallback(async () => {
    if (isBusy() || isRunning()) return;
    const script = formRef.current.text;
    if (script.trim() === '') {
      notify('warning', 'Digite o texto para analisar emoções.');
      return;
    }
    const controller = start();
    setProgress({ current: 0, total: 1 });
    setProposal(null);
    setApplied(null);
    notify('info', 'Analisando emoções com IA...');
    try {
      const key = await nextGeminiKey();
      if (key.trim() === '') throw new Error(MISSING_KEY_TO_ANALYSE);
      const result = await analyzeEmotionTags(
        script,
        key,
        (current, total) => {
          if (!controller.signal.aborted) setProgress({ current, total });
        },
        controller.signal,
      );
      if (controller.signal.aborted) return;
      if (result.text !== script) {
        setProposal({ sourceText: script, text: result.text });
        const added = Math.max(0, countCatalogueTags(result.text) - countCatalogueTags(script));
        notify(
          'info',
          added > 0
            ? `${added} tag(s) propostas. Revise o roteiro antes de aplicar.`
            : 'A análise propôs alterações às tags existentes. Revise o roteiro antes de aplicar.',
        );
      } else if (result.discardedChunks > 0) {
        notify(
          'warning',
          `A IA sugeriu alterações inseguras em ${result.discardedChunks}/${result.totalChunks} trecho(s). O texto original foi preservado. Tente analisar novamente.`,
        );
      } else {
        notify(
          'warning',
          'Nenhuma tag foi necessária: a IA classificou o texto como neutro ou sem mudanças emocionais locais claras.',
        );
      }
    } catch (error) {
      if (!controller.signal.aborted) notify('error', errorText(error, 'Erro ao analisar emoções'));
    } finally {
      if (finish(controller)) setProgress(null);
    }
  }, [formRef, notify, isBusy, start, finish, isRunning]);

  const cancel = useCallback(() => {
    abort();
    notify('info', 'Análise cancelada. Seu roteiro continua como estava.');
  }, [abort, notify]);

  const editProposal = useCallback(
    (text: string) => setProposal((current) => (current ? { ...current, text } : current)),
    [],
  );

  return {
    proposal,
    setProposal,
    applied,
    setApplied,
    progress,
    analysing: run.running,
    isAnalysing: isRunning,
    analyse,
    abort,
    cancel,
    editProposal,
  };
}
