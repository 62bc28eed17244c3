import { act, renderHook } from '@testing-library/react';
import { StrictMode } from 'react';
import { describe, expect, test } from 'vitest';

import { scriptTagAnalysis } from './first/scriptTagAnalysis';
import type { PageNotice } from './pageNotice';
import { analysisOutcomeMessage, transcriptTagAnalysis } from './second/transcriptTagAnalysis';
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

// A page's profile with the test's director in place of its own.
type PageProfile = Omit<TagAnalysisProfile<Result>, 'direct'>;

function renderAnalysis(profile: PageProfile) {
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

describe.each<[string, PageProfile]>([
  ['the first page', scriptTagAnalysis],
  ['the second page', transcriptTagAnalysis],
])('the tag analysis of %s', (_, profile) => {
  test('a blank script is refused with the page’s notice; nothing starts', () => {
    const analysis = renderAnalysis(profile);
    analysis.analyse(' \n ');
    expect(analysis.notices).toEqual([profile.texts.blank]);
    expect([analysis.director.calls.length, analysis.starts()]).toEqual([0, 0]);
  });

  test('a changed text is proposed for the script it was made for, with progress, then the outcome', async () => {
    const analysis = renderAnalysis(profile);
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
    const analysis = renderAnalysis(profile);
    analysis.analyse(SCRIPT);
    const unchanged = { text: SCRIPT, addedTags: 0, discardedChunks: 1, totalChunks: 2 };
    await analysis.settle(() => analysis.director.calls[0].answer(unchanged));
    expect(analysis.proposals).toEqual([]);
    expect(analysis.notices.at(-1)).toEqual(profile.outcome(unchanged, SCRIPT));
  });

  test('a failure shows its own message, or the page’s when it has none', async () => {
    const analysis = renderAnalysis(profile);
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
    const analysis = renderAnalysis(profile);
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
    const analysis = renderAnalysis(profile);
    analysis.analyse(SCRIPT);
    const [call] = analysis.director.calls;
    analysis.hook.unmount();
    expect(call.signal.aborted).toBe(true);
    await analysis.settle(() => call.answer(changed));
    expect(analysis.proposals).toEqual([]);
    expect(analysis.notices).toEqual([profile.texts.started]);
  });
});

const result = (text: string, discardedChunks: number, totalChunks: number) => ({
  text,
  discardedChunks,
  totalChunks,
});

test.each<[string, string, ReturnType<typeof result>, PageNotice]>([
  [
    'two tags added',
    SCRIPT,
    result('[sighs] Eu abri a porta e... [gasp] não havia ninguém.', 0, 1),
    { type: 'info', message: '2 tag(s) propostas. Revise o roteiro antes de aplicar.' },
  ],
  [
    'tags moved, none added',
    '[sighs] Eu abri a porta.',
    result('Eu abri a porta. [sighs]', 0, 1),
    {
      type: 'info',
      message: 'A análise propôs alterações às tags existentes. Revise o roteiro antes de aplicar.',
    },
  ],
  [
    'unsafe chunks dropped',
    SCRIPT,
    result(SCRIPT, 1, 3),
    {
      type: 'warning',
      message:
        'A IA sugeriu alterações inseguras em 1/3 trecho(s). O texto original foi preservado. Tente analisar novamente.',
    },
  ],
  [
    'a neutral text',
    SCRIPT,
    result(SCRIPT, 0, 1),
    {
      type: 'warning',
      message:
        'Nenhuma tag foi necessária: a IA classificou o texto como neutro ou sem mudanças emocionais locais claras.',
    },
  ],
])('the first page’s outcome: %s', (_, script, analysed, notice) => {
  expect(scriptTagAnalysis.outcome(analysed, script)).toEqual(notice);
});

test.each([
  [1, 0, 1, true, '1 tag proposta. Revise antes de aplicar.'],
  [3, 1, 4, true, '3 tags propostas; 1 trecho(s) inseguro(s) foi(ram) mantido(s) sem alteração.'],
  [
    0,
    2,
    3,
    false,
    'A análise foi descartada em 2/3 trecho(s) para preservar suas palavras. O texto original foi mantido nesses pontos.',
  ],
  [0, 0, 2, false, 'Nenhuma tag pontual foi necessária; o texto foi mantido como está.'],
])(
  'the second page’s outcome: %i added, %i of %i discarded, changed %s',
  (added, discarded, total, changed, message) => {
    expect(analysisOutcomeMessage(added, discarded, total, changed)).toBe(message);
  },
);
