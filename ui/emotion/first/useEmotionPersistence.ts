import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import type { EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import {
  loadEmotionTtsForm,
  loadEmotionTtsHistory,
  loadHumanizationReview,
  saveEmotionTtsForm,
  saveEmotionTtsHistory,
  saveHumanizationReview,
  saveLateHistoryRecord,
} from '../emotionTtsStorage';
import { releaseRecordUrls } from '../historyRecords';
import { createHistoryWriteGate } from '../historyWriteGate';
import type { HumanizationReview } from '../humanizationReview';
import type { PageLife } from '../usePageLife';

type StoredKey = 'form' | 'history' | 'review';

const messages: Record<StoredKey, { load: string; save: string }> = {
  form: {
    load: 'Não foi possível abrir o rascunho local. O salvamento foi pausado para proteger os dados existentes.',
    save: 'Não foi possível salvar o rascunho neste dispositivo. Copie o texto antes de fechar o app.',
  },
  history: {
    load: 'Não foi possível abrir o histórico local. Os dados existentes foram protegidos; baixe novos áudios antes de fechar o app.',
    save: 'Não foi possível salvar o histórico neste dispositivo. Baixe os áudios antes de fechar o app.',
  },
  review: {
    load: 'Não foi possível abrir a revisão humanizada local. A transcrição original foi protegida.',
    save: 'Não foi possível salvar a revisão humanizada. A transcrição original continua salva.',
  },
};

export type LateSave = (record: CloudGenerationRecord, mode: 'add' | 'replace') => void;

interface PersistenceOptions {
  life: PageLife;
  form: EmotionTtsForm;
  restoreForm: (form: EmotionTtsForm) => void;
  history: CloudGenerationRecord[];
  setHistory: Dispatch<SetStateAction<CloudGenerationRecord[]>>;
  review: HumanizationReview | null;
  setReview: Dispatch<SetStateAction<HumanizationReview | null>>;
}

// When several keys fail, the alert names the one that protects the most:
// the audio first, then the script, then the review, whose save message
// says the script is saved.
const alertOrder: readonly StoredKey[] = ['history', 'form', 'review'];

// The page's three stored entries: restored together at mount, then each
// saved after every change of its own. A key whose load failed is not
// written again while the page is open, so what is stored survives; a key
// whose save failed neither, except the history, which tries a list with
// less audio (a deletion to free room).
export function useEmotionPersistence({
  life,
  form,
  restoreForm,
  history,
  setHistory,
  review,
  setReview,
}: PersistenceOptions) {
  const [restored, setRestored] = useState(false);
  const [failures, setFailures] = useState<Partial<Record<StoredKey, string>>>({});
  const saving = useRef<Record<StoredKey, boolean>>({ form: false, history: false, review: false });
  const historyGate = useRef(createHistoryWriteGate());

  const fail = useCallback(
    (key: StoredKey, message: string) => setFailures((known) => ({ ...known, [key]: message })),
    [],
  );

  useEffect(() => {
    const page = life();
    void Promise.allSettled([loadEmotionTtsForm(), loadEmotionTtsHistory(), loadHumanizationReview()]).then(
      ([storedForm, storedHistory, storedReview]) => {
        if (page.aborted) {
          if (storedHistory.status === 'fulfilled') storedHistory.value.forEach(releaseRecordUrls);
          return;
        }
        const settle = <T>(key: StoredKey, result: PromiseSettledResult<T>, apply: (value: T) => void) => {
          if (result.status === 'fulfilled') {
            apply(result.value);
            saving.current[key] = true;
          } else {
            fail(key, messages[key].load);
          }
        };
        settle('form', storedForm, restoreForm);
        settle('history', storedHistory, (list) => {
          historyGate.current.restored(list);
          setHistory(list);
        });
        settle('review', storedReview, setReview);
        setRestored(true);
      },
    );
  }, [life, restoreForm, setHistory, setReview, fail]);

  const save = useCallback(
    <T>(key: StoredKey, write: (value: T) => Promise<void>, value: T) => {
      if (!saving.current[key]) return;
      const page = life();
      write(value).catch(() => {
        saving.current[key] = false;
        if (!page.aborted) fail(key, messages[key].save);
      });
    },
    [life, fail],
  );

  useEffect(() => {
    if (restored) save('form', saveEmotionTtsForm, form);
  }, [restored, form, save]);
  useEffect(() => {
    const gate = historyGate.current;
    if (!restored || !saving.current.history || !gate.admit(history)) return;
    const page = life();
    saveEmotionTtsHistory(history).then(
      () => gate.stored(),
      () => {
        gate.failed(history);
        if (!page.aborted) fail('history', messages.history.save);
      },
    );
  }, [life, restored, history, fail]);
  useEffect(() => {
    if (restored) save('review', saveHumanizationReview, review);
  }, [restored, review, save]);

  // Taken when a job starts: its result is still kept if the page closes
  // before it ends, provided the history was being saved at the start.
  const lateSaver = useCallback((): LateSave | null => {
    if (!saving.current.history || historyGate.current.failing) return null;
    return (record, mode) => void saveLateHistoryRecord(record, mode).catch(() => {});
  }, []);

  const failedKey = alertOrder.find((key) => failures[key] !== undefined);
  const storageAlert = failedKey ? failures[failedKey]! : null;

  return { restored, storageAlert, lateSaver };
}
