import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { testBin, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

function records(file: string): any[] {
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8').trimEnd().split('\n').map((line) => JSON.parse(line));
}

// A runtime archive around the stand-in backend, as the distribution server
// offers it, and the runtime manifest that the host is given.
function publishRuntime(home: string): { manifest: string; archive: string } {
  const stage = path.join(home, 'stage');
  mkdirSync(path.join(stage, '_internal', 'torch'), { recursive: true });
  copyFileSync(toolBin('morvane-backend'), path.join(stage, 'morvane-backend-x86_64-unknown-linux-gnu'));
  writeFileSync(path.join(stage, '_internal', 'torch', 'cuda.so'), 'cuda');
  const archive = path.join(home, 'served', 'runtime', 'runtime-2.0.0.zip');
  mkdirSync(path.dirname(archive), { recursive: true });
  execFileSync('zip', ['-q', '-r', '-0', archive, '.'], { cwd: stage });
  return { manifest: path.join(home, 'backend-runtime-manifest.json'), archive };
}

describe('a provisioned start under the real window', () => {
  test('the page receives the progress of a throttled runtime download, then the started backend', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const { manifest, archive } = publishRuntime(home.dir);
    const size = statSync(archive).size;
    // About two seconds of download, so that several progress events are sent.
    const server = start(testBin('morvane-distribution-server'), [
      '--root', path.join(home.dir, 'served'), '--bytes-per-second', String(Math.ceil(size / 2)),
    ]);
    cleanups.push(() => server.child.kill('SIGKILL'));
    const base = (await server.waitForLine(/^http:\/\/127\.0\.0\.1:\d+/)).trim();
    const url = `${base}/runtime/runtime-2.0.0.zip`;
    writeFileSync(manifest, JSON.stringify({
      schema_version: 2,
      version: '2.0.0',
      runtimes: {
        'x86_64-unknown-linux-gnu': {
          url,
          sha256: createHash('sha256').update(readFileSync(archive)).digest('hex'),
          size_bytes: size,
          capabilities: { pytorch_cuda: { required_files: ['_internal/torch/cuda.so'] } },
        },
      },
    }));

    const record = path.join(home.dir, 'record.jsonl');
    cleanups.push(() => {
      for (const entry of records(record)) {
        if (entry.kind === 'start') try { process.kill(entry.pid, 'SIGKILL'); } catch {}
      }
    });
    const page = `<!doctype html><meta charset="utf-8"><script>
      const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      (async () => {
        const bridge = window.__MORVANE_BRIDGE__;
        const events = [];
        const handler = bridge.registerCallback((payload) => events.push(payload));
        await bridge.invoke('event.listen', { event: 'backend-runtime-download-progress', handler });
        const started = await settle(bridge.invoke('start_backend'));
        await new Promise((resolve) => setTimeout(resolve, 300));
        await fetch('/report', { method: 'POST', body: JSON.stringify({ started, events }) });
      })();
    </script>`;
    const devServer = await startDevServer(page);
    cleanups.push(devServer.close);
    const env: Record<string, string | undefined> = {
      ...process.env,
      HOME: home.dir,
      XDG_DATA_HOME: path.join(home.dir, 'data'),
      MORVANE_BACKEND_RUNTIME_MANIFEST: manifest,
      MORVANE_BACKEND_RUNTIME_MANIFEST_URL: `${base}/manifests/backend-runtime-manifest.json`,
      STANDIN_RECORD: record,
    };
    delete env.MORVANE_BACKEND_BIN;
    const app = start(testBin('morvane-dev'), [], { env });
    cleanups.push(() => app.child.kill('SIGKILL'));

    const { started, events } = await devServer.reports;
    expect(started.ok, JSON.stringify(started)).toBe(true);
    expect(started.value.source).toBe('runtime_on_demand_download');
    expect(started.value.backend_code_version).toBeNull();
    const health = await fetch(`${started.value.base_url}/health`).then((response) => response.json());
    expect(health.runtime_package_contract.launch_source).toBe('runtime_on_demand_download');

    expect(events[0]).toEqual({
      status: 'downloading',
      downloaded_bytes: 0,
      total_bytes: size,
      message: 'Baixando backend local.',
      source: url,
      artifact: 'runtime',
    });
    const downloading = events.filter((event: any) => event.status === 'downloading');
    expect(downloading.length).toBeGreaterThanOrEqual(4);
    const counts = downloading.map((event: any) => event.downloaded_bytes);
    expect(counts).toEqual([...counts].sort((a, b) => a - b));
    expect(counts.some((count: number) => count > 0 && count < size)).toBe(true);
    expect(events.at(-1)).toEqual({
      status: 'completed',
      downloaded_bytes: size,
      total_bytes: size,
      message: 'Download do backend local concluido.',
      source: url,
      artifact: 'runtime',
    });

    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
  });
});
