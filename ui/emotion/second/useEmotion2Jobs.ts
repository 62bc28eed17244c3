import { useCallback, useState, type RefObject } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { generateCloudSpeech, recreateCloudSegment, resumeCloudSpeech } from '../../gemini/speech/cloudSpeechPipeline';
import { humanizationSettingsSignature } from '../../gemini/speech/emotionTtsForm';
import { loadGeminiKeys } from '../../gemini/keys/geminiKeys';
import { prepareHumanizedText } from '../../gemini/text/humanizedText';
import { isAbortError } from '../../lib/backendClient';
import { errorText } from '../../lib/errorText';
import { buildEmotion2Options } from './directionStyles';
import type { Emotion2Settings } from './emotion2Settings';
import { releaseRecordUrls, releaseUrl, withReplacedRecord } from '../historyRecords';
import type { HumanizationReview } from '../humanizationReview';
import type { SlotProgress } from './useEmotion2Analysis';
import type { HistoryState } from './useEmotion2Persistence';
import { useSingleRun } from '../useSingleRun';

export const PROJECT_KEY_MISSING = 'Selecione a chave do projeto onde esta voz foi criada.';
export const RECORD_KEY_MISSING = 'A chave do projeto desta voz não está mais disponível.';

export interface GenerationRequest {
  transcript: string;
  settings: Emotion2Settings;
  voiceId: string;
  // the key position for a project voice
  projectIndex?: number;
  // the reviewed humanized text, spoken instead of the transcript
  preparedText?: string;
}

interface JobsOptions {
  mountedRef: RefObject<boolean>;
  historyRef: RefObject<HistoryState>;
  setHistory: (change: (state: HistoryState) => HistoryState) => void;
  writeHistoryAfterClose: (change: (state: HistoryState) => HistoryState) => void;
  setReview: (review: HumanizationReview) => void;
}

async function keyAt(position: number, missing: string): Promise<string> {
  const keys = await loadGeminiKeys().catch(() => []);
  const key = keys[position];
  if (!key) throw new Error(missing);
  return key;
}

const withRecordFirst =
  (record: CloudGenerationRecord, projectIndex: number | undefined) =>
  (state: HistoryState): HistoryState => ({
    records: [record, ...state.records],
    projects: projectIndex === undefined ? state.projects : new Map(state.projects).set(record.id, projectIndex),
  });

const withRecordReplaced =
  (record: CloudGenerationRecord) =>
  (state: HistoryState): HistoryState => ({
    records: withReplacedRecord(record, state.records),
    projects: state.projects,
  });

const stepAfter = (record: CloudGenerationRecord) => (record.recovery ? record.recovery.failedSegmentIndex + 1 : 0);

// The page's generation slot (a generation, a resume or one segment made
// again, one at a time) and the humanization preparation, which reports
// through the slot's progress and error. After each wait a job reads the
// mounted flag and the latest history, never what it saw when it started.
export function useEmotion2Jobs({
  mountedRef,
  historyRef,
  setHistory,
  writeHistoryAfterClose,
  setReview,
}: JobsOptions) {
  const slot = useSingleRun();
  const preparation = useSingleRun();
  const [progress, setProgress] = useState<SlotProgress | null>(null);
  const [error, setError] = useState('');
  const live = (controller: AbortController) => !controller.signal.aborted && mountedRef.current;
  const onProgress = (controller: AbortController, label: string) => (current: number, total: number) => {
    if (live(controller)) setProgress({ current, total, label });
  };
  // Cancellation is no failure: it shows nothing of its own.
  const fail = (controller: AbortController, caught: unknown, fallback: string) => {
    if (!mountedRef.current) return;
    if (!isAbortError(caught) && !controller.signal.aborted) setError(errorText(caught, fallback));
    setProgress(null);
  };

  const prepare = useCallback(
    async (transcript: string, settings: Emotion2Settings, voiceId: string) => {
      if (transcript.trim() === '') {
        setError('Digite a transcrição antes de preparar a versão humanizada.');
        return;
      }
      const settingsSignature = humanizationSettingsSignature(settings);
      const options = buildEmotion2Options(transcript, voiceId, settings);
      const controller = preparation.start();
      setError('');
      setProgress({ current: 0, total: 1, label: 'Preparando versão para revisão' });
      try {
        const text = await prepareHumanizedText(transcript, options, controller.signal);
        if (controller.signal.aborted || !mountedRef.current) return;
        setReview({ sourceText: transcript, settingsSignature, text });
        setProgress({ current: 1, total: 1, label: 'Versão pronta para revisão' });
      } catch (caught) {
        if (!controller.signal.aborted) fail(controller, caught, 'Não foi possível preparar a versão humanizada.');
      } finally {
        preparation.finish(controller);
      }
    },
    // the run handles are stable
    [mountedRef, setReview],
  );

  const cancelPreparation = useCallback(() => {
    preparation.abort();
    setProgress({ current: 0, total: 1, label: 'Preparação cancelada; a transcrição original foi mantida' });
  }, [preparation.abort]);

  const generate = useCallback(
    async ({ transcript, settings, voiceId, projectIndex, preparedText }: GenerationRequest) => {
      const controller = slot.start();
      setError('');
      setProgress({ current: 0, total: 1, label: 'Preparando roteiro' });
      const options = buildEmotion2Options(transcript, voiceId, settings);
      try {
        const key = projectIndex === undefined ? undefined : await keyAt(projectIndex, PROJECT_KEY_MISSING);
        const record = await generateCloudSpeech(
          transcript,
          options,
          onProgress(controller, 'Gerando áudio'),
          controller.signal,
          key,
          preparedText,
        );
        if (!mountedRef.current) {
          writeHistoryAfterClose(withRecordFirst(record, projectIndex));
          releaseRecordUrls(record);
          return;
        }
        setHistory(withRecordFirst(record, projectIndex));
        const cancelled = controller.signal.aborted;
        if (record.recovery) {
          const k = stepAfter(record);
          const label = cancelled
            ? `Geração cancelada; etapas concluídas salvas. Retome na etapa ${k}`
            : `Áudio parcial salvo; retome na etapa ${k}`;
          setProgress({
            current: record.recovery.failedSegmentIndex,
            total: record.recovery.segmentPlan.length,
            label,
          });
        } else {
          setProgress({
            current: 1,
            total: 1,
            label: cancelled ? 'Geração concluída antes do cancelamento' : 'Áudio pronto',
          });
        }
      } catch (caught) {
        fail(controller, caught, 'Não foi possível gerar o áudio. Tente novamente.');
      } finally {
        slot.finish(controller);
      }
    },
    [mountedRef, setHistory, writeHistoryAfterClose],
  );

  // A record spoken with a project voice goes on with that project's key;
  // any other takes the next key in rotation.
  const recordKey = async (record: CloudGenerationRecord) => {
    const position = historyRef.current.projects.get(record.id);
    return position === undefined ? undefined : keyAt(position, RECORD_KEY_MISSING);
  };

  const resume = useCallback(
    async (record: CloudGenerationRecord) => {
      if (!record.recovery || slot.isRunning()) return;
      const controller = slot.start();
      setError('');
      setProgress({
        current: record.recovery.failedSegmentIndex,
        total: record.recovery.segmentPlan.length,
        label: 'Retomando geração',
      });
      try {
        const key = await recordKey(record);
        const result = await resumeCloudSpeech(
          record,
          onProgress(controller, 'Retomando geração'),
          controller.signal,
          key,
        );
        if (!mountedRef.current) {
          writeHistoryAfterClose(withRecordReplaced(result));
          if (result.url !== record.url) releaseUrl(result.url);
          result.segments.forEach((segment) => releaseUrl(segment.url));
          return;
        }
        if (result.url !== record.url) releaseUrl(record.url);
        setHistory(withRecordReplaced(result));
        if (result.recovery) {
          const k = stepAfter(result);
          const label = controller.signal.aborted
            ? `Retomada cancelada; etapas salvas. Retome na etapa ${k}`
            : `Ainda falta a etapa ${k}`;
          setProgress({
            current: result.recovery.failedSegmentIndex,
            total: result.recovery.segmentPlan.length,
            label,
          });
        } else {
          setProgress({ current: 1, total: 1, label: 'Áudio concluído' });
        }
      } catch (caught) {
        fail(controller, caught, 'Falha ao retomar a geração.');
      } finally {
        slot.finish(controller);
      }
    },
    [mountedRef, setHistory, writeHistoryAfterClose],
  );

  const recreate = useCallback(
    async (record: CloudGenerationRecord, index: number) => {
      if (slot.isRunning()) return;
      const controller = slot.start();
      setError('');
      setProgress({ current: index + 1, total: Math.max(1, record.segments.length), label: 'Recriando etapa' });
      try {
        const key = await recordKey(record);
        const result = await recreateCloudSegment(record, index, undefined, controller.signal, key);
        if (!mountedRef.current) {
          writeHistoryAfterClose(withRecordReplaced(result));
          releaseRecordUrls(result);
          return;
        }
        releaseUrl(record.url);
        releaseUrl(record.segments.find((segment) => segment.index === index)?.url);
        setHistory(withRecordReplaced(result));
        const label = controller.signal.aborted
          ? `Etapa ${index + 1} concluída antes do cancelamento`
          : `Etapa ${index + 1} recriada`;
        setProgress({ current: 1, total: 1, label });
      } catch (caught) {
        fail(controller, caught, 'Falha ao recriar a etapa.');
      } finally {
        slot.finish(controller);
      }
    },
    [mountedRef, setHistory, writeHistoryAfterClose],
  );

  const cancel = useCallback(() => {
    if (!slot.abort()) return;
    setProgress((current) => ({
      current: current?.current ?? 0,
      total: current?.total ?? 1,
      label: 'Cancelamento solicitado; as etapas já concluídas serão mantidas',
    }));
  }, [slot.abort]);

  return {
    generating: slot.running,
    isGenerating: slot.isRunning,
    preparing: preparation.running,
    isPreparing: preparation.isRunning,
    progress,
    error,
    setError,
    clearProgress: () => setProgress(null),
    generate,
    prepare,
    cancel,
    cancelPreparation,
    abortPreparation: preparation.abort,
    resume,
    recreate,
    abortAll: () => {
      slot.abort();
      preparation.abort();
    },
  };
}
