import { act, renderHook } from '@testing-library/react';
import { StrictMode } from 'react';
import { describe, expect, test } from 'vitest';

import type { PageNotice } from './pageNotice';
import type { TagProposal } from './tagProposal';
import { usePageLife } from './usePageLife';
import { useTagAnalysis, type ProgressReport, type TagAnalysisProfile, type TagDirectorResult } from './useTagAnalysis';

interface Result extends TagDirectorResult {
  addedTags: number;
}

const SCRIPT = 'Eu abri a porta e... não havia ninguém.';
const TAGGED = 'Eu abri a porta e... [gasp] não havia ninguém.';
const changed: Result = { text: TAGGED, addedTags: 1, discardedChunks: 0, totalChunks: 2 };

// The director as the test answers it, one analysis at a time.
function testDirector() {
  const calls: {
    script: string;
    report: ProgressReport;
    signal: AbortSignal;
    answer: (result: Result) => void;
    fail: (error: Error) => void;
  }[] = [];
  const direct = (script: string, report: ProgressReport, signal: AbortSignal) =>
    new Promise<Result>((answer, fail) => calls.push({ script, report, signal, answer, fail }));
  return { calls, direct };
}

// What a page says, each text told apart; the test's director takes the
// place of the page's.
type PageProfile = Omit<TagAnalysisProfile<Result>, 'direct'>;
const profile: PageProfile = {
  outcome: (result, script) => ({ type: 'info', message: `${result.addedTags} em ${script}` }),
  texts: {
    blank: { type: 'warning', message: 'Roteiro vazio.' },
    started: { type: 'info', message: 'Analisando.' },
    cancelled: { type: 'info', message: 'Análise cancelada.' },
    failure: 'Falha da análise',
  },
};

function renderAnalysis() {
  const director = testDirector();
  const notices: PageNotice[] = [];
  const proposals: TagProposal[] = [];
  let starts = 0;
  const hook = renderHook(
    () =>
      useTagAnalysis({
        life: usePageLife(),
        profile: { ...profile, direct: director.direct },
        notify: (type, message) => notices.push({ type, message }),
        onStart: () => (starts += 1),
        propose: (proposal) => proposals.push(proposal),
      }),
    { wrapper: StrictMode },
  );
  const analyse = (script: string) => act(() => void hook.result.current.analyse(script));
  const settle = (work: () => void) =>
    act(async () => {
      work();
      await Promise.resolve();
    });
  return { hook, director, notices, proposals, starts: () => starts, analyse, settle };
}

describe('the tag analysis', () => {
  test('a blank script is refused with the page’s notice; nothing starts', () => {
    const analysis = renderAnalysis();
    analysis.analyse(' \n ');
    expect(analysis.notices).toEqual([profile.texts.blank]);
    expect([analysis.director.calls.length, analysis.starts()]).toEqual([0, 0]);
  });

  test('a changed text is proposed for the script it was made for, with progress, then the outcome', async () => {
    const analysis = renderAnalysis();
    analysis.analyse(SCRIPT);
    const [call] = analysis.director.calls;
    expect(call.script).toBe(SCRIPT);
    expect(analysis.starts()).toBe(1);
    expect(analysis.notices).toEqual([profile.texts.started]);
    expect(analysis.hook.result.current).toMatchObject({ analysing: true, progress: { current: 0, total: 1 } });
    act(() => call.report(1, 2));
    expect(analysis.hook.result.current.progress).toEqual({ current: 1, total: 2 });
    // a second press while it runs is no second analysis
    analysis.analyse(SCRIPT);
    expect(analysis.director.calls).toHaveLength(1);

    await analysis.settle(() => call.answer(changed));
    expect(analysis.proposals).toEqual([{ sourceText: SCRIPT, text: TAGGED }]);
    expect(analysis.notices).toEqual([profile.texts.started, profile.outcome(changed, SCRIPT)]);
    expect(analysis.hook.result.current).toMatchObject({ analysing: false, progress: null });
  });

  test('a text given back unchanged proposes nothing and says so', async () => {
    const analysis = renderAnalysis();
    analysis.analyse(SCRIPT);
    const unchanged = { text: SCRIPT, addedTags: 0, discardedChunks: 1, totalChunks: 2 };
    await analysis.settle(() => analysis.director.calls[0].answer(unchanged));
    expect(analysis.proposals).toEqual([]);
    expect(analysis.notices.at(-1)).toEqual(profile.outcome(unchanged, SCRIPT));
  });

  test('a failure shows its own message, or the page’s when it has none', async () => {
    const analysis = renderAnalysis();
    analysis.analyse(SCRIPT);
    await analysis.settle(() => analysis.director.calls[0].fail(new Error('Cota esgotada.')));
    analysis.analyse(SCRIPT);
    await analysis.settle(() => analysis.director.calls[1].fail(new Error('')));
    expect(analysis.notices.filter((notice) => notice.type === 'error')).toEqual([
      { type: 'error', message: 'Cota esgotada.' },
      { type: 'error', message: profile.texts.failure },
    ]);
    expect(analysis.hook.result.current.analysing).toBe(false);
  });

  test('a cancel says so at once and aborts the director; its late answer is dropped', async () => {
    const analysis = renderAnalysis();
    analysis.analyse(SCRIPT);
    const [call] = analysis.director.calls;
    act(() => analysis.hook.result.current.cancel());
    expect(call.signal.aborted).toBe(true);
    expect(analysis.notices).toEqual([profile.texts.started, profile.texts.cancelled]);
    act(() => call.report(2, 2));
    expect(analysis.hook.result.current.progress).toEqual({ current: 0, total: 1 });
    await analysis.settle(() => call.answer(changed));
    expect(analysis.proposals).toEqual([]);
    expect(analysis.notices).toEqual([profile.texts.started, profile.texts.cancelled]);
    expect(analysis.hook.result.current).toMatchObject({ analysing: false, progress: null });
  });

  test('the page’s end aborts the director, and nothing is said or proposed after', async () => {
    const analysis = renderAnalysis();
    analysis.analyse(SCRIPT);
    const [call] = analysis.director.calls;
    analysis.hook.unmount();
    expect(call.signal.aborted).toBe(true);
    await analysis.settle(() => call.answer(changed));
    expect(analysis.proposals).toEqual([]);
    expect(analysis.notices).toEqual([profile.texts.started]);
  });
});
