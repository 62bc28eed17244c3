import { useCallback, useState } from 'react';

import { errorText } from '../lib/errorText';
import type { Notify, PageNotice } from './pageNotice';
import type { TagProposal } from './tagProposal';
import type { PageLife } from './usePageLife';
import { useSingleRun } from './useSingleRun';

export interface TagDirectorResult {
  text: string;
  discardedChunks: number;
  totalChunks: number;
}

export type ProgressReport = (current: number, total: number) => void;

// How a page analyses its script: its text director and what it says.
export interface TagAnalysisProfile<R extends TagDirectorResult> {
  direct: (script: string, onProgress: ProgressReport, signal: AbortSignal) => Promise<R>;
  // the notice of a finished analysis; `script` is what was analysed
  outcome: (result: R, script: string) => PageNotice;
  texts: {
    blank: PageNotice;
    started: PageNotice;
    cancelled: PageNotice;
    // the start of a failure's message that has none of its own
    failure: string;
  };
}

interface AnalysisOptions<R extends TagDirectorResult> {
  life: PageLife;
  profile: TagAnalysisProfile<R>;
  notify: Notify;
  // what the page clears as an analysis starts
  onStart: () => void;
  // a proposal that differs from the script it was made for
  propose: (proposal: TagProposal) => void;
}

const say = (notify: Notify, notice: PageNotice) => notify(notice.type, notice.message);

// The text director's tag proposal for the script, one analysis at a time.
export function useTagAnalysis<R extends TagDirectorResult>({
  life,
  profile,
  notify,
  onStart,
  propose,
}: AnalysisOptions<R>) {
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const { running, start, finish, abort, isRunning } = useSingleRun(life);

  const analyse = useCallback(
    async (script: string) => {
      if (isRunning()) return;
      if (script.trim() === '') return say(notify, profile.texts.blank);
      const run = start();
      onStart();
      setProgress({ current: 0, total: 1 });
      say(notify, profile.texts.started);
      try {
        const result = await profile.direct(
          script,
          (current, total) => {
            if (!run.signal.aborted) setProgress({ current, total });
          },
          run.signal,
        );
        if (run.signal.aborted) return;
        if (result.text !== script) propose({ sourceText: script, text: result.text });
        say(notify, profile.outcome(result, script));
      } catch (error) {
        if (!run.signal.aborted) notify('error', errorText(error, profile.texts.failure));
      } finally {
        if (finish(run)) setProgress(null);
      }
    },
    [profile, notify, onStart, propose, start, finish, isRunning],
  );

  const cancel = useCallback(() => {
    abort();
    say(notify, profile.texts.cancelled);
  }, [abort, notify, profile]);

  return { progress, analysing: running, isAnalysing: isRunning, analyse, abort, cancel };
}
