import { useCallback, useState, type RefObject } from 'react';

import { errorText } from '../../lib/errorText';
import { analyzeTagsGemini38 } from '../../gemini/text/tagAnalysis38';
import type { AppliedTags, TagProposal } from '../useTagAnalysis';
import { useSingleRun } from '../useSingleRun';

export interface SlotProgress {
  current: number;
  total: number;
  label: string;
}

const ANALYSIS_LABEL = 'Analisando roteiro com Gemini 3.5 Flash-Lite';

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

interface AnalysisOptions {
  transcriptRef: RefObject<string>;
  isBusy: () => boolean;
  clearGenerationError: () => void;
}

// The 3.8 tag analysis of the transcript: a proposal kept apart until the
// user applies it, and what an undo of the application needs.
export function useEmotion2Analysis({ transcriptRef, isBusy, clearGenerationError }: AnalysisOptions) {
  const [proposal, setProposal] = useState<TagProposal | null>(null);
  const [applied, setApplied] = useState<AppliedTags | null>(null);
  const [progress, setProgress] = useState<SlotProgress | null>(null);
  const [message, setMessage] = useState('');
  const run = useSingleRun();
  const { start, finish, abort, isRunning } = run;

  const analyse = useCallback(async () => {
    if (isBusy() || isRunning()) return;
    const source = transcriptRef.current;
    if (source.trim() === '') {
      setMessage('Digite a transcrição antes de analisar as tags.');
      return;
    }
    const controller = start();
    clearGenerationError();
    setMessage('');
    setProgress({ current: 0, total: 1, label: ANALYSIS_LABEL });
    try {
      const result = await analyzeTagsGemini38(
        source,
        ({ current, total }) => {
          if (!controller.signal.aborted) setProgress({ current, total, label: ANALYSIS_LABEL });
        },
        controller.signal,
      );
      if (controller.signal.aborted) return;
      const changed = result.text !== source;
      if (changed) setProposal({ sourceText: source, text: result.text });
      setMessage(analysisOutcomeMessage(result.addedTags, result.discardedChunks, result.totalChunks, changed));
    } catch (error) {
      if (!controller.signal.aborted) setMessage(errorText(error, 'Não foi possível analisar as tags agora.'));
    } finally {
      if (finish(controller)) setProgress(null);
    }
  }, [transcriptRef, isBusy, isRunning, start, finish, clearGenerationError]);

  const cancel = useCallback(() => {
    abort();
    setMessage('Análise cancelada. A transcrição original foi preservada.');
  }, [abort]);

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
    message,
    setMessage,
    analysing: run.running,
    isAnalysing: isRunning,
    analyse,
    abort,
    cancel,
    editProposal,
  };
}
