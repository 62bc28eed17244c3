// The speech code in Node against the Gemini stand-in on a real loopback
// socket: a fresh copy of the module under test per test (its queue and key
// rotation as on a page just loaded), the fetch clock, and the object URLs it
// makes recorded.
import { afterEach, beforeEach, expect, vi } from 'vitest';

import { useFakeClockFetch, type FakeClockFetch } from './fakeClockFetch';
import { geminiStandinSession } from './geminiStandin';
import { recordObjectUrls } from './objectUrls';
import { geminiApiOrigin } from '../gemini/geminiApi';

export const STANDIN_KEY = 'AIzaSyStandinKey-0000000000000000000001';

export const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => expect.unreachable('it should fail'),
    (error: unknown) => error,
  );

export interface SpeechTestRun<M> {
  module: M;
  clock: FakeClockFetch;
  t0: number;
  created: string[];
  revoked: string[];
}

// `start` is given each test's run before the test begins.
export function speechTestBed<M>(load: () => Promise<M>, start: (run: SpeechTestRun<M>) => void) {
  const session = geminiStandinSession(geminiApiOrigin);
  // real speech over a socket, a few requests a test: more than the default on a busy machine
  vi.setConfig({ testTimeout: 30_000 });
  let clock: FakeClockFetch | undefined;
  beforeEach(async () => {
    vi.resetModules();
    const module = await load();
    clock = useFakeClockFetch(geminiApiOrigin);
    start({ module, clock, t0: Date.now(), ...recordObjectUrls() });
  });
  afterEach(() => {
    clock?.restore();
    vi.restoreAllMocks();
  });
  return session;
}
