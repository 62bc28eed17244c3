import { useCallback, useState, type RefObject } from 'react';

import { humanizationSettingsSignature, type EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import { prepareHumanizedText } from '../../gemini/text/humanizedText';
import { errorText } from '../../lib/errorText';
import type { HumanizationReview } from '../humanizationReview';
import type { Notify } from '../pageNotice';
import { useSingleRun } from '../useSingleRun';

interface ReviewOptions {
  formRef: RefObject<EmotionTtsForm>;
  notify: Notify;
  isBusy: () => boolean;
}

// The humanized version of the script that the next generation speaks, and
// its preparation, which any edit of the script or the settings cancels.
export function useHumanizationReview({ formRef, notify, isBusy }: ReviewOptions) {
  const [review, setReview] = useState<HumanizationReview | null>(null);
  const run = useSingleRun();
  const { start, finish, abort, isRunning } = run;

  const prepare = useCallback(async () => {
    if (isBusy() || isRunning()) return;
    const form = formRef.current;
    if (form.text.trim() === '') {
      notify('warning', 'Digite o texto antes de preparar a versão humanizada.');
      return;
    }
    if (!form.enableHumanization) return;
    const sourceText = form.text;
    const settingsSignature = humanizationSettingsSignature(form);
    const controller = start();
    setReview(null);
    notify('info', 'Preparando uma versão para sua revisão…');
    try {
      const text = await prepareHumanizedText(sourceText, form, controller.signal);
      if (!controller.signal.aborted) {
        setReview({ sourceText, settingsSignature, text });
        notify('success', 'Versão humanizada pronta para revisão. O roteiro original continua preservado.');
      }
    } catch (error) {
      if (!controller.signal.aborted)
        notify('error', errorText(error, 'Não foi possível preparar a versão humanizada.'));
    } finally {
      finish(controller);
    }
  }, [formRef, notify, isBusy, start, finish, isRunning]);

  const cancel = useCallback(() => {
    abort();
    notify('info', 'Preparação cancelada. O roteiro original não foi alterado.');
  }, [abort, notify]);

  const clear = useCallback(() => setReview(null), []);
  const editText = useCallback(
    (text: string) => setReview((current) => (current ? { ...current, text } : current)),
    [],
  );

  return { review, setReview, preparing: run.running, isPreparing: isRunning, prepare, abort, cancel, clear, editText };
}
