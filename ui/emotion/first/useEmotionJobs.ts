import { useCallback, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { generateCloudSpeech, recreateCloudSegment, resumeCloudSpeech } from '../../gemini/speech/cloudSpeechPipeline';
import type { EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import { isAbortError } from '../../lib/backendClient';
import { errorText } from '../../lib/errorText';
import { releaseRecordUrls, releaseUrl, withNewRecord, withReplacedRecord } from '../historyRecords';
import type { Notify } from '../pageNotice';
import type { LateSave } from './useEmotionPersistence';

export type JobKind = 'generation' | 'resume' | 'segment';

interface JobOptions {
  setHistory: Dispatch<SetStateAction<CloudGenerationRecord[]>>;
  mountedRef: RefObject<boolean>;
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
// time under one cancellation controller. After each wait a job reads the
// mounted flag and the latest list, never what it saw when it started.
export function useEmotionJobs({
  setHistory,
  mountedRef,
  notify,
  releasePlayer,
  stopSegmentPreview,
  lateSaver,
}: JobOptions) {
  const [kind, setKind] = useState<JobKind | null>(null);
  const [recreating, setRecreating] = useState<{ recordId: string; index: number } | null>(null);
  const controllerRef = useRef<AbortController | null>(null);

  const begin = (next: JobKind) => {
    const controller = new AbortController();
    controllerRef.current = controller;
    setKind(next);
    return controller;
  };
  const end = (controller: AbortController) => {
    if (controllerRef.current === controller) controllerRef.current = null;
    if (mountedRef.current) setKind(null);
  };
  const live = (controller: AbortController) => !controller.signal.aborted && mountedRef.current;

  const generate = useCallback(
    async (form: EmotionTtsForm, text: string, preparedText: string | undefined) => {
      const controller = begin('generation');
      const lateSave = lateSaver();
      try {
        const record = await generateCloudSpeech(
          text,
          form,
          (current, total) => {
            if (live(controller)) notify('info', `Gerando áudio: ${current}/${total}${modeText(form)}`);
          },
          controller.signal,
          undefined,
          preparedText,
        );
        if (!mountedRef.current) {
          lateSave?.(record, 'add');
          releaseRecordUrls(record);
          return;
        }
        setHistory((list) => withNewRecord(record, list));
        if (record.recovery)
          notify('warning', `As etapas prontas foram salvas. Retome a partir da etapa ${stepOf(record)}.`);
        else if (controller.signal.aborted)
          notify('info', 'A geração terminou antes do cancelamento ser processado. O áudio completo foi preservado.');
        else notify('success', 'Áudio gerado! Clique para ouvir ou baixar.');
        setTimeout(
          () => document.getElementById('audio-list')?.scrollIntoView({ behavior: 'smooth', block: 'start' }),
          80,
        );
      } catch (error) {
        if (!mountedRef.current) return;
        if (isAbortError(error))
          notify(
            'info',
            'Geração cancelada antes de concluir a primeira etapa. O histórico anterior continua preservado.',
          );
        else notify('error', errorText(error, 'Erro ao gerar áudio'));
      } finally {
        end(controller);
      }
    },
    [notify, setHistory, lateSaver],
  );

  const resume = useCallback(
    async (record: CloudGenerationRecord) => {
      if (controllerRef.current || !record.recovery) return;
      const controller = begin('resume');
      const lateSave = lateSaver();
      notify('info', `Retomando a partir da etapa ${stepOf(record)}...`);
      try {
        const resumed = await resumeCloudSpeech(
          record,
          (current, total) => {
            if (live(controller)) notify('info', `Retomando áudio: ${current}/${total}...`);
          },
          controller.signal,
        );
        if (!mountedRef.current) {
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
          const lead = controller.signal.aborted ? 'Retomada cancelada.' : 'As novas etapas foram salvas.';
          notify(
            controller.signal.aborted ? 'info' : 'warning',
            `${lead} Retome a partir da etapa ${stepOf(resumed)}.`,
          );
        } else {
          notify('success', 'Geração retomada e áudio final montado.');
        }
      } catch (error) {
        if (!mountedRef.current) return;
        if (isAbortError(error))
          notify('info', 'Retomada cancelada. As etapas já salvas continuam disponíveis para outra tentativa.');
        else notify('error', errorText(error, 'Não foi possível retomar este áudio.'));
      } finally {
        end(controller);
      }
    },
    [notify, setHistory, lateSaver, releasePlayer],
  );

  const recreate = useCallback(
    async (record: CloudGenerationRecord, index: number) => {
      if (controllerRef.current) return;
      const controller = begin('segment');
      const lateSave = lateSaver();
      setRecreating({ recordId: record.id, index });
      const count = Array.isArray(record.segments) ? record.segments.length : 0;
      notify('info', `Recriando apenas a etapa ${index + 1}/${count}...`);
      try {
        const recreated = await recreateCloudSegment(
          record,
          index,
          (current, total) => {
            if (live(controller)) notify('info', `Recriando apenas a etapa ${current}/${total}...`);
          },
          controller.signal,
        );
        if (!mountedRef.current) {
          lateSave?.(recreated, 'replace');
          releaseRecordUrls(recreated);
          return;
        }
        releasePlayer(record.id);
        stopSegmentPreview(record.id, index);
        releaseUrl(record.url);
        releaseUrl(record.segments.find((segment) => segment.index === index)?.url);
        setHistory((list) => withReplacedRecord(recreated, list));
        if (controller.signal.aborted)
          notify('info', `A etapa ${index + 1} terminou antes do cancelamento. O áudio atualizado foi preservado.`);
        else notify('success', `Etapa ${index + 1} recriada e áudio final remontado.`);
      } catch (error) {
        if (!mountedRef.current) return;
        if (isAbortError(error))
          notify('info', 'Recriação cancelada. O áudio anterior e suas etapas continuam salvos.');
        else notify('error', errorText(error, 'Não foi possível recriar esta etapa.'));
      } finally {
        end(controller);
        if (mountedRef.current) setRecreating(null);
      }
    },
    [notify, setHistory, lateSaver, releasePlayer, stopSegmentPreview],
  );

  const cancel = useCallback(() => {
    controllerRef.current?.abort();
    notify('info', 'Cancelando a geração… as etapas já concluídas serão preservadas.');
  }, [notify]);

  // At unmount: the running job ends on its own, and finds the page gone.
  const abort = useCallback(() => controllerRef.current?.abort(), []);

  return {
    kind,
    recreating,
    isRunning: () => controllerRef.current !== null,
    generate,
    resume,
    recreate,
    cancel,
    abort,
  };
}
