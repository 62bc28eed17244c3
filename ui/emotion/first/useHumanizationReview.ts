import { useCallback, useState } from 'react';

import { humanizationSettingsSignature, type EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import { prepareHumanizedText } from '../../gemini/text/humanizedText';
import { errorText } from '../../lib/errorText';
import type { HumanizationReview } from '../humanizationReview';
import type { Notify } from '../pageNotice';
import type { PageLife } from '../usePageLife';
import { useSingleRun } from '../useSingleRun';

interface ReviewOptions {
  life: PageLife;
  notify: Notify;
}

// The humanized version of the script that the next generation speaks, and
// its preparation, which any edit of the script or the settings cancels.
export function useHumanizationReview({ life, notify }: ReviewOptions) {
  const [review, setReview] = useState<HumanizationReview | null>(null);
  const { running, start, finish, abort, isRunning } = useSingleRun(life);

  const prepare = useCallback(
    async (form: EmotionTtsForm) => {
      if (isRunning()) return;
      if (form.text.trim() === '') {
        notify('warning', 'Digite o texto antes de preparar a versão humanizada.');
        return;
      }
      if (!form.enableHumanization) return;
      const sourceText = form.text;
      const settingsSignature = humanizationSettingsSignature(form);
      const run = start();
      setReview(null);
      notify('info', 'Preparando uma versão para sua revisão…');
      try {
        const text = await prepareHumanizedText(sourceText, form, run.signal);
        if (!run.signal.aborted) {
          setReview({ sourceText, settingsSignature, text });
          notify('success', 'Versão humanizada pronta para revisão. O roteiro original continua preservado.');
        }
      } catch (error) {
        if (!run.signal.aborted) notify('error', errorText(error, 'Não foi possível preparar a versão humanizada.'));
      } finally {
        finish(run);
      }
    },
    [notify, start, finish, isRunning],
  );

  const cancel = useCallback(() => {
    abort();
    notify('info', 'Preparação cancelada. O roteiro original não foi alterado.');
  }, [abort, notify]);

  const clear = useCallback(() => setReview(null), []);
  const editText = useCallback(
    (text: string) => setReview((current) => (current ? { ...current, text } : current)),
    [],
  );

  return { review, setReview, preparing: running, isPreparing: isRunning, prepare, abort, cancel, clear, editText };
}
