import { useCallback, useState, type Dispatch, type SetStateAction } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { generateCloudSpeech, recreateCloudSegment, resumeCloudSpeech } from '../../gemini/speech/cloudSpeechPipeline';
import type { EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import { isAbortError } from '../../lib/backendClient';
import { errorText } from '../../lib/errorText';
import { releaseRecordUrls, releaseUrl, withNewRecord, withReplacedRecord } from '../historyRecords';
import type { Notify } from '../pageNotice';
import type { PageLife } from '../usePageLife';
import { useSingleRun, type Run } from '../useSingleRun';
import type { LateSave } from './useEmotionPersistence';

export type JobKind = 'generation' | 'resume' | 'segment';

interface JobOptions {
  life: PageLife;
  setHistory: Dispatch<SetStateAction<CloudGenerationRecord[]>>;
  notify: Notify;
  // the shared player lets go of a record whose audio is replaced
  releasePlayer: (recordId: string) => void;
  stopSegmentPreview: (recordId: string, index: number) => void;
  // taken at a job's start: what keeps a result that arrives after the page closed
  lateSaver: () => LateSave | null;
}

const stepOf = (record: CloudGenerationRecord) =>
  record.recovery ? `${record.recovery.failedSegmentIndex + 1}/${record.recovery.segmentPlan.length}` : '';

const modeText = (form: EmotionTtsForm) =>
  form.enableHumanization ? (form.enableCreativeAI ? ' (humanização com IA)' : ' (humanização básica)') : '';

// The page's three jobs (generate, resume, recreate one segment), one at a
// time in one run, which the page's end aborts too. After each wait a job
// reads whether the page is still there and takes the latest list, never
// what it saw when it started.
export function useEmotionJobs({ life, setHistory, notify, releasePlayer, stopSegmentPreview, lateSaver }: JobOptions) {
  const [kind, setKind] = useState<JobKind | null>(null);
  const [recreating, setRecreating] = useState<{ recordId: string; index: number } | null>(null);
  const { start, finish, abort, isRunning } = useSingleRun(life);

  const begin = useCallback(
    (next: JobKind) => {
      setKind(next);
      return start();
    },
    [start],
  );
  const end = useCallback(
    (run: Run) => {
      finish(run);
      if (!run.page.aborted) setKind(null);
    },
    [finish],
  );
  const progress = useCallback(
    (run: Run, message: (current: number, total: number) => string) => (current: number, total: number) => {
      if (!run.signal.aborted) notify('info', message(current, total));
    },
    [notify],
  );

  const generate = useCallback(
    async (form: EmotionTtsForm, text: string, preparedText: string | undefined) => {
      const run = begin('generation');
      const lateSave = lateSaver();
      try {
        const record = await generateCloudSpeech(
          text,
          form,
          progress(run, (current, total) => `Gerando áudio: ${current}/${total}${modeText(form)}`),
          run.signal,
          undefined,
          preparedText,
        );
        if (run.page.aborted) {
          lateSave?.(record, 'add');
          releaseRecordUrls(record);
          return;
        }
        setHistory((list) => withNewRecord(record, list));
        if (record.recovery)
          notify('warning', `As etapas prontas foram salvas. Retome a partir da etapa ${stepOf(record)}.`);
        else if (run.signal.aborted)
          notify('info', 'A geração terminou antes do cancelamento ser processado. O áudio completo foi preservado.');
        else notify('success', 'Áudio gerado! Clique para ouvir ou baixar.');
        setTimeout(
          () => document.getElementById('audio-list')?.scrollIntoView({ behavior: 'smooth', block: 'start' }),
          80,
        );
      } catch (error) {
        if (run.page.aborted) return;
        if (isAbortError(error))
          notify(
            'info',
            'Geração cancelada antes de concluir a primeira etapa. O histórico anterior continua preservado.',
          );
        else notify('error', errorText(error, 'Erro ao gerar áudio'));
      } finally {
        end(run);
      }
    },
    [notify, setHistory, lateSaver, begin, end, progress],
  );

  const resume = useCallback(
    async (record: CloudGenerationRecord) => {
      if (isRunning() || !record.recovery) return;
      const run = begin('resume');
      const lateSave = lateSaver();
      notify('info', `Retomando a partir da etapa ${stepOf(record)}...`);
      try {
        const resumed = await resumeCloudSpeech(
          record,
          progress(run, (current, total) => `Retomando áudio: ${current}/${total}...`),
          run.signal,
        );
        if (run.page.aborted) {
          lateSave?.(resumed, 'replace');
          releaseRecordUrls(resumed);
          return;
        }
        if (resumed.url !== record.url) {
          releasePlayer(record.id);
          releaseUrl(record.url);
        }
        setHistory((list) => withReplacedRecord(resumed, list));
        if (resumed.recovery) {
          const lead = run.signal.aborted ? 'Retomada cancelada.' : 'As novas etapas foram salvas.';
          notify(run.signal.aborted ? 'info' : 'warning', `${lead} Retome a partir da etapa ${stepOf(resumed)}.`);
        } else {
          notify('success', 'Geração retomada e áudio final montado.');
        }
      } catch (error) {
        if (run.page.aborted) return;
        if (isAbortError(error))
          notify('info', 'Retomada cancelada. As etapas já salvas continuam disponíveis para outra tentativa.');
        else notify('error', errorText(error, 'Não foi possível retomar este áudio.'));
      } finally {
        end(run);
      }
    },
    [notify, setHistory, lateSaver, releasePlayer, isRunning, begin, end, progress],
  );

  const recreate = useCallback(
    async (record: CloudGenerationRecord, index: number) => {
      if (isRunning()) return;
      const run = begin('segment');
      const lateSave = lateSaver();
      setRecreating({ recordId: record.id, index });
      const count = Array.isArray(record.segments) ? record.segments.length : 0;
      notify('info', `Recriando apenas a etapa ${index + 1}/${count}...`);
      try {
        const recreated = await recreateCloudSegment(
          record,
          index,
          progress(run, (current, total) => `Recriando apenas a etapa ${current}/${total}...`),
          run.signal,
        );
        if (run.page.aborted) {
          lateSave?.(recreated, 'replace');
          releaseRecordUrls(recreated);
          return;
        }
        releasePlayer(record.id);
        stopSegmentPreview(record.id, index);
        releaseUrl(record.url);
        releaseUrl(record.segments.find((segment) => segment.index === index)?.url);
        setHistory((list) => withReplacedRecord(recreated, list));
        if (run.signal.aborted)
          notify('info', `A etapa ${index + 1} terminou antes do cancelamento. O áudio atualizado foi preservado.`);
        else notify('success', `Etapa ${index + 1} recriada e áudio final remontado.`);
      } catch (error) {
        if (run.page.aborted) return;
        if (isAbortError(error))
          notify('info', 'Recriação cancelada. O áudio anterior e suas etapas continuam salvos.');
        else notify('error', errorText(error, 'Não foi possível recriar esta etapa.'));
      } finally {
        end(run);
        if (!run.page.aborted) setRecreating(null);
      }
    },
    [notify, setHistory, lateSaver, releasePlayer, stopSegmentPreview, isRunning, begin, end, progress],
  );

  const cancel = useCallback(() => {
    abort();
    notify('info', 'Cancelando a geração… as etapas já concluídas serão preservadas.');
  }, [abort, notify]);

  return { kind, recreating, isRunning, generate, resume, recreate, cancel };
}
