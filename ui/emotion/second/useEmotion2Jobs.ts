import { useCallback, useState } from 'react';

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
import type { PageLife } from '../usePageLife';
import { useSingleRun, type Run } from '../useSingleRun';
import type { HistoryState, SaveAfterClose } from './useEmotion2Persistence';

export const PROJECT_KEY_MISSING = 'Selecione a chave do projeto onde esta voz foi criada.';
export const RECORD_KEY_MISSING = 'A chave do projeto desta voz não está mais disponível.';

export interface SlotProgress {
  current: number;
  total: number;
  label: string;
}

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
  life: PageLife;
  setHistory: (change: (state: HistoryState) => HistoryState) => void;
  saveAfterClose: SaveAfterClose;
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

// A record spoken with a project voice goes on with that project's key;
// any other takes the next key in rotation.
const recordKey = (projectIndex: number | undefined) =>
  projectIndex === undefined ? undefined : keyAt(projectIndex, RECORD_KEY_MISSING);

// The page's generation slot (a generation, a resume or one segment made
// again, one at a time) and the humanization preparation, which reports
// through the slot's progress and error; the page's end aborts both. After
// each wait a job reads whether the page is still there and takes the
// latest history, never what it saw when it started.
export function useEmotion2Jobs({ life, setHistory, saveAfterClose, setReview }: JobsOptions) {
  const slot = useSingleRun(life);
  const preparation = useSingleRun(life);
  const { start: startSlot, finish: finishSlot, abort: abortSlot, isRunning: slotRunning } = slot;
  const { start: startPreparation, finish: finishPreparation, abort: abortPreparation } = preparation;
  const [progress, setProgress] = useState<SlotProgress | null>(null);
  const [error, setError] = useState('');
  const onProgress = useCallback(
    (run: Run, label: string) => (current: number, total: number) => {
      if (!run.signal.aborted) setProgress({ current, total, label });
    },
    [],
  );
  // Cancellation is no failure: it shows nothing of its own.
  const fail = useCallback((run: Run, caught: unknown, fallback: string) => {
    if (run.page.aborted) return;
    if (!isAbortError(caught) && !run.signal.aborted) setError(errorText(caught, fallback));
    setProgress(null);
  }, []);

  const prepare = useCallback(
    async (transcript: string, settings: Emotion2Settings, voiceId: string) => {
      if (transcript.trim() === '') {
        setError('Digite a transcrição antes de preparar a versão humanizada.');
        return;
      }
      const settingsSignature = humanizationSettingsSignature(settings);
      const options = buildEmotion2Options(transcript, voiceId, settings);
      const run = startPreparation();
      setError('');
      setProgress({ current: 0, total: 1, label: 'Preparando versão para revisão' });
      try {
        const text = await prepareHumanizedText(transcript, options, run.signal);
        if (run.signal.aborted) return;
        setReview({ sourceText: transcript, settingsSignature, text });
        setProgress({ current: 1, total: 1, label: 'Versão pronta para revisão' });
      } catch (caught) {
        if (!run.signal.aborted) fail(run, caught, 'Não foi possível preparar a versão humanizada.');
      } finally {
        finishPreparation(run);
      }
    },
    [setReview, startPreparation, finishPreparation, fail],
  );

  const cancelPreparation = useCallback(() => {
    abortPreparation();
    setProgress({ current: 0, total: 1, label: 'Preparação cancelada; a transcrição original foi mantida' });
  }, [abortPreparation]);

  const generate = useCallback(
    async ({ transcript, settings, voiceId, projectIndex, preparedText }: GenerationRequest) => {
      const run = startSlot();
      setError('');
      setProgress({ current: 0, total: 1, label: 'Preparando roteiro' });
      const options = buildEmotion2Options(transcript, voiceId, settings);
      try {
        const key = projectIndex === undefined ? undefined : await keyAt(projectIndex, PROJECT_KEY_MISSING);
        const record = await generateCloudSpeech(
          transcript,
          options,
          onProgress(run, 'Gerando áudio'),
          run.signal,
          key,
          preparedText,
        );
        if (run.page.aborted) {
          saveAfterClose(record, 'add', projectIndex);
          releaseRecordUrls(record);
          return;
        }
        setHistory(withRecordFirst(record, projectIndex));
        const cancelled = run.signal.aborted;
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
        fail(run, caught, 'Não foi possível gerar o áudio. Tente novamente.');
      } finally {
        finishSlot(run);
      }
    },
    [setHistory, saveAfterClose, startSlot, finishSlot, onProgress, fail],
  );

  // `projectIndex`: the key position of the project whose voice spoke the record
  const resume = useCallback(
    async (record: CloudGenerationRecord, projectIndex: number | undefined) => {
      if (!record.recovery || slotRunning()) return;
      const run = startSlot();
      setError('');
      setProgress({
        current: record.recovery.failedSegmentIndex,
        total: record.recovery.segmentPlan.length,
        label: 'Retomando geração',
      });
      try {
        const key = await recordKey(projectIndex);
        const result = await resumeCloudSpeech(record, onProgress(run, 'Retomando geração'), run.signal, key);
        if (run.page.aborted) {
          saveAfterClose(result, 'replace');
          if (result.url !== record.url) releaseUrl(result.url);
          result.segments.forEach((segment) => releaseUrl(segment.url));
          return;
        }
        if (result.url !== record.url) releaseUrl(record.url);
        setHistory(withRecordReplaced(result));
        if (result.recovery) {
          const k = stepAfter(result);
          const label = run.signal.aborted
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
        fail(run, caught, 'Falha ao retomar a geração.');
      } finally {
        finishSlot(run);
      }
    },
    [setHistory, saveAfterClose, startSlot, finishSlot, slotRunning, onProgress, fail],
  );

  const recreate = useCallback(
    async (record: CloudGenerationRecord, index: number, projectIndex: number | undefined) => {
      if (slotRunning()) return;
      const run = startSlot();
      setError('');
      setProgress({ current: index + 1, total: Math.max(1, record.segments.length), label: 'Recriando etapa' });
      try {
        const key = await recordKey(projectIndex);
        const result = await recreateCloudSegment(record, index, undefined, run.signal, key);
        if (run.page.aborted) {
          saveAfterClose(result, 'replace');
          releaseRecordUrls(result);
          return;
        }
        releaseUrl(record.url);
        releaseUrl(record.segments.find((segment) => segment.index === index)?.url);
        setHistory(withRecordReplaced(result));
        const label = run.signal.aborted
          ? `Etapa ${index + 1} concluída antes do cancelamento`
          : `Etapa ${index + 1} recriada`;
        setProgress({ current: 1, total: 1, label });
      } catch (caught) {
        fail(run, caught, 'Falha ao recriar a etapa.');
      } finally {
        finishSlot(run);
      }
    },
    [setHistory, saveAfterClose, startSlot, finishSlot, slotRunning, fail],
  );

  const cancel = useCallback(() => {
    if (!abortSlot()) return;
    setProgress((current) => ({
      current: current?.current ?? 0,
      total: current?.total ?? 1,
      label: 'Cancelamento solicitado; as etapas já concluídas serão mantidas',
    }));
  }, [abortSlot]);

  const clearProgress = useCallback(() => setProgress(null), []);

  return {
    generating: slot.running,
    isGenerating: slotRunning,
    preparing: preparation.running,
    isPreparing: preparation.isRunning,
    progress,
    error,
    setError,
    clearProgress,
    generate,
    prepare,
    cancel,
    cancelPreparation,
    abortPreparation,
    resume,
    recreate,
  };
}
