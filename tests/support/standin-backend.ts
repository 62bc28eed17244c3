import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { toolBin } from './paths';
import { start, tempDir } from './process';

export interface RecordedRequest {
  kind: 'request';
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  origin: string | null;
}

// The fields of a generation or recreation request, in the order they came.
export interface RecordedBody {
  kind: 'body';
  path: string;
  json?: string;
  form?: [string, unknown][];
}

export interface StandinBackend {
  url: string;
  port: number;
  // every request the stand-in has received, in order of arrival
  requests: () => RecordedRequest[];
  bodies: () => RecordedBody[];
  close: () => Promise<void>;
}

// The stand-in backend with a scenario (tools/standin-backend/README.md),
// admitting the page's origin. Callers hold /tmp/morvane-backend.lock, as
// test.sh does for the whole browser suite.
export async function startStandinBackend(
  scenario: object,
  allowOrigins: string[] = [],
  env: Record<string, string> = {},
): Promise<StandinBackend> {
  const folder = tempDir('morvane-standin-');
  const scenarioFile = path.join(folder.dir, 'scenario.json');
  const recordFile = path.join(folder.dir, 'record.jsonl');
  writeFileSync(scenarioFile, JSON.stringify(scenario));
  const args = ['--host', '127.0.0.1', '--port', '0', ...allowOrigins.flatMap((origin) => ['--allow-origin', origin])];
  const backend = start(toolBin('morvane-backend'), args, {
    env: { ...process.env, STANDIN_SCENARIO: scenarioFile, STANDIN_RECORD: recordFile, ...env },
  });
  const ready = await backend.waitForLine(/"event":"backend-ready"/);
  const port = (JSON.parse(ready) as { port: number }).port;
  const records = () =>
    readFileSync(recordFile, 'utf8')
      .split('\n')
      .filter(Boolean)
      .map((line) => JSON.parse(line) as { kind: string });
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    requests: () => records().filter((entry): entry is RecordedRequest => entry.kind === 'request'),
    bodies: () => records().filter((entry): entry is RecordedBody => entry.kind === 'body'),
    close: async () => {
      backend.child.kill('SIGTERM');
      await backend.exited;
      folder.remove();
    },
  };
}
