// The Gemini stand-in (tools/gemini-standin) as a child process of a test,
// with its control route; and, for tests that run in Node, the interface's
// fetches to the real Gemini origin sent to it instead.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, beforeEach } from 'vitest';

const SERVER = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../tools/gemini-standin/server.mjs');

export type GeminiRoute = 'models' | 'interactions' | 'generateContent' | 'voices' | 'createVoice' | '*';

export interface GeminiFault {
  route: GeminiRoute;
  fault:
    'http_error' | 'in_progress' | 'finish_reason' | 'no_audio' | 'odd_audio' | 'cut_body' | 'hang' | 'drop' | 'answer';
  model?: string;
  // the request's x-goog-api-key, exactly
  key?: string;
  // text that the request's body must hold, as sent (JSON-escaped)
  body_contains?: string;
  // how many matching requests it answers; 0: every one (default 1)
  times?: number;
  delay_ms?: number;
  http?: number;
  message?: string;
  status?: string;
  retry_delay?: string;
  details?: unknown[];
  interaction_status?: string;
  errors?: unknown[];
  finish_reason?: string | null;
  body?: unknown;
  raw?: string;
}

// As the Voices API lists it; any other field is sent as given.
export interface StandinVoice {
  id: string;
  [field: string]: unknown;
}

export interface GeminiScript {
  faults?: GeminiFault[];
  invalid_keys?: string[];
  director_text?: string;
  // replaces the fixed catalogue
  catalogue?: StandinVoice[];
  // voices of a project ("voice_…" or "voicekey_…" ids), listed for and spoken with their key only
  project_voices?: { key: string; voice: StandinVoice }[];
}

// The text director answers these texts, one request each, in turn.
export const directorAnswers = (...texts: string[]): GeminiScript => ({
  faults: texts.map((text) => ({ route: 'interactions', fault: 'answer', http: 200, body: { output_text: text } })),
});

export interface GeminiLogEntry {
  seq: number;
  at_ms: number;
  end_ms: number | null;
  method: string;
  path: string;
  query: Record<string, string>;
  route: GeminiRoute | null;
  model: string | null;
  key: string | null;
  origin: string | null;
  content_type: string | null;
  body_text: string;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any -- the body's JSON, read by the shape the app sends
  body: any;
  http: number | null;
  fault: GeminiFault['fault'] | null;
  aborted: boolean;
}

export interface GeminiStandin {
  url: string;
  port: number;
  // replaces the whole script: faults, refused keys, the director's text, the voices
  script: (script: GeminiScript) => Promise<void>;
  log: () => Promise<GeminiLogEntry[]>;
  clearLog: () => Promise<void>;
  reset: () => Promise<void>;
  close: () => Promise<void>;
}

export async function startGeminiStandin(): Promise<GeminiStandin> {
  const child = spawn(process.execPath, [SERVER, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  const ready = await new Promise<{ port: number; url: string }>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once('line', (line) => resolve(JSON.parse(line)));
    child.once('exit', (code) => reject(new Error(`the Gemini stand-in ended with ${code} before it listened`)));
  });
  const control = async (method: string, route: string, body?: unknown) => {
    const response = await fetch(`${ready.url}/__standin/${route}`, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`Gemini stand-in ${method} ${route}: ${await response.text()}`);
    return response.json();
  };
  return {
    ...ready,
    script: async (script) => void (await control('PUT', 'script', script)),
    log: async () => ((await control('GET', 'log')) as { requests: GeminiLogEntry[] }).requests,
    clearLog: async () => void (await control('DELETE', 'log')),
    reset: async () => void (await control('POST', 'reset')),
    close: async () => {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// Sends every fetch to `origin` to the stand-in instead, as a browser test
// routes the real origin; gives back the function that undoes it.
export function routeGeminiFetch(origin: string, standin: GeminiStandin): () => void {
  const original = globalThis.fetch;
  globalThis.fetch = (input, init) => {
    const url = input instanceof Request ? input.url : String(input);
    if (!url.startsWith(`${origin}/`)) return original(input, init);
    return original(standin.url + url.slice(origin.length), init);
  };
  return () => {
    globalThis.fetch = original;
  };
}

// One stand-in for the tests of a file, reset before each test, with the
// interface's fetches to `origin` routed to it (or, by `routeTo`, to another).
export function geminiStandinSession(origin: string): {
  standin: GeminiStandin;
  routeTo: (target: GeminiStandin) => void;
} {
  let unroute = () => {};
  const session = {
    standin: undefined as unknown as GeminiStandin,
    routeTo: (target: GeminiStandin) => {
      unroute();
      unroute = routeGeminiFetch(origin, target);
    },
  };
  beforeAll(async () => {
    session.standin = await startGeminiStandin();
    session.routeTo(session.standin);
  });
  afterAll(async () => {
    unroute();
    await session.standin?.close();
  });
  beforeEach(() => session.standin.reset());
  return session;
}
