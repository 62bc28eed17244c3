import { act, renderHook } from '@testing-library/react';
import { StrictMode, useEffect } from 'react';
import { describe, expect, test } from 'vitest';

import { usePageEnd, usePageLife } from './usePageLife';
import { useSingleRun } from './useSingleRun';

// A page whose effect starts work at each mount, as a load does, and says
// `value` when its life ends.
function usePage(value: string, seen: AbortSignal[], ends: string[]) {
  const life = usePageLife();
  useEffect(() => {
    seen.push(life());
  }, [life, seen]);
  usePageEnd(life, () => ends.push(value));
  return { life, run: useSingleRun(life) };
}

// What `act` ran `work` for.
function inAct<T>(work: () => T): T {
  let result: T | undefined;
  act(() => {
    result = work();
  });
  return result as T;
}

function renderPage(strict: boolean) {
  const seen: AbortSignal[] = [];
  const ends: string[] = [];
  const page = renderHook(({ value }) => usePage(value, seen, ends), {
    initialProps: { value: 'primeiro' },
    wrapper: strict ? StrictMode : undefined,
  });
  return { page, seen, ends };
}

describe('the page life', () => {
  test('StrictMode: the second mount gets a fresh signal, the first one ended; the page reads the fresh one', () => {
    const { page, seen, ends } = renderPage(true);
    expect(seen.map((signal) => signal.aborted)).toEqual([true, false]);
    expect(page.result.current.life()).toBe(seen[1]);
    // the first life's end ran, with what the page held then
    expect(ends).toEqual(['primeiro']);
  });

  test.each([false, true])('strict %s: the end aborts the signal and runs with the latest values, once', (strict) => {
    const { page, seen, ends } = renderPage(strict);
    const endsBefore = ends.length;
    page.rerender({ value: 'segundo' });
    page.unmount();
    expect(seen.at(-1)!.aborted).toBe(true);
    expect(page.result.current.life().aborted).toBe(true);
    expect(ends.slice(endsBefore)).toEqual(['segundo']);
  });
});

describe('a run in the page life', () => {
  test('a cancel aborts the run only; the page still lives, and the next run is a new one', () => {
    const { page } = renderPage(true);
    const first = inAct(() => page.result.current.run.start());
    expect(page.result.current.run.running).toBe(true);
    expect(page.result.current.run.abort()).toBe(true);
    expect([first.signal.aborted, first.page.aborted]).toEqual([true, false]);
    // still the current run until it finishes
    expect(page.result.current.run.isRunning()).toBe(true);
    const second = inAct(() => page.result.current.run.start());
    expect(second.signal.aborted).toBe(false);
    // the first run ending late leaves the second one running
    expect(inAct(() => page.result.current.run.finish(first))).toBe(false);
    expect(page.result.current.run.running).toBe(true);
    expect(inAct(() => page.result.current.run.finish(second))).toBe(true);
    expect(page.result.current.run.running).toBe(false);
    expect(page.result.current.run.abort()).toBe(false);
  });

  test('the page’s end aborts a running run and tells it the page is gone', () => {
    const { page } = renderPage(true);
    const run = inAct(() => page.result.current.run.start());
    page.unmount();
    expect([run.signal.aborted, run.page.aborted]).toEqual([true, true]);
  });
});
