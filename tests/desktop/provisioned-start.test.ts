import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import { folderRoutes } from '../support/test-pages';
import type { Json } from '../support/json';
import { buildDir, repoRoot, testBin, toolBin } from '../support/paths';
import { start, tempDir } from '../support/process';

const cleanups: (() => unknown)[] = [];
afterEach(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

function records(file: string): Json[] {
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8')
    .trimEnd()
    .split('\n')
    .map((line) => JSON.parse(line));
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

// The distribution server sending the runtime archive at a pace that makes
// its download last about `seconds`, and the manifest that names it.
async function throttledRuntime(home: string, seconds: number) {
  const { manifest, archive } = publishRuntime(home);
  const size = statSync(archive).size;
  const server = start(testBin('morvane-distribution-server'), [
    '--root',
    path.join(home, 'served'),
    '--bytes-per-second',
    String(Math.ceil(size / seconds)),
  ]);
  cleanups.push(() => server.child.kill('SIGKILL'));
  const base = (await server.waitForLine(/^http:\/\/127\.0\.0\.1:\d+/)).trim();
  const url = `${base}/runtime/runtime-2.0.0.zip`;
  writeFileSync(
    manifest,
    JSON.stringify({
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
    }),
  );
  return { manifest, base, url, size };
}

// The host without a configured backend, so that it provisions one, and
// every backend it started ended with the test.
function startProvisioningHost(home: string, manifest: string, base: string, extra: Record<string, string> = {}) {
  const record = path.join(home, 'record.jsonl');
  cleanups.push(() => {
    for (const entry of records(record)) {
      if (entry.kind === 'start')
        try {
          process.kill(entry.pid, 'SIGKILL');
        } catch {
          // it has already gone
        }
    }
  });
  const env: Record<string, string | undefined> = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    MORVANE_BACKEND_RUNTIME_MANIFEST: manifest,
    MORVANE_BACKEND_RUNTIME_MANIFEST_URL: `${base}/manifests/backend-runtime-manifest.json`,
    STANDIN_RECORD: record,
    ...extra,
  };
  delete env.MORVANE_BACKEND_BIN;
  const app = start(testBin('morvane-dev'), [], { env });
  cleanups.push(() => app.child.kill('SIGKILL'));
  return app;
}

describe('a provisioned start under the real window', () => {
  test('the page receives the progress of a throttled runtime download, then the started backend', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    // About two seconds of download, so that several progress events are sent.
    const { manifest, base, url, size } = await throttledRuntime(home.dir, 2);
    const page = `<!doctype html><meta charset="utf-8"><script>
      const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
      (async () => {
        const bridge = window.__MORVANE_BRIDGE__;
        const events = [];
        const handler = bridge.registerCallback((payload) => events.push(payload));
        await bridge.invoke('event.listen', { event: 'backend-runtime-download-progress', handler });
        const started = await settle(bridge.invoke('start_backend'));
        // The last progress event may come after the start's answer.
        for (let wait = 0; wait < 100 && events.at(-1)?.status !== 'completed'; wait++)
          await new Promise((resolve) => setTimeout(resolve, 100));
        await fetch('/report', { method: 'POST', body: JSON.stringify({ started, events }) });
      })();
    </script>`;
    const devServer = await startDevServer(page);
    cleanups.push(devServer.close);
    const app = startProvisioningHost(home.dir, manifest, base);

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
    const downloading = events.filter((event: Json) => event.status === 'downloading');
    expect(downloading.length).toBeGreaterThanOrEqual(4);
    const counts = downloading.map((event: Json) => event.downloaded_bytes);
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

  test('the preparation stages of the interface show the runtime download as it goes', async () => {
    const home = tempDir();
    cleanups.push(home.remove);
    const { manifest, base } = await throttledRuntime(home.dir, 4);
    // The backend's answers must reach the page of the development server.
    const scenario = path.join(home.dir, 'scenario.json');
    writeFileSync(scenario, JSON.stringify({ allow_origins: ['http://127.0.0.1:1420'] }));

    const shot = path.join(buildDir, 'screenshots', 'preparation-runtime-download.png');
    mkdirSync(path.dirname(shot), { recursive: true });
    const devServer = await startDevServer(interfacePage(stageProbe), {
      ...folderRoutes(uiDist),
      // Called by the probe once the bar stands part way; the shot waits for
      // the window to have painted it.
      '/midway': (_request, response) => {
        setTimeout(() => {
          execFileSync('import', ['-window', 'root', shot]);
          response.writeHead(204).end();
        }, 250);
      },
    });
    cleanups.push(devServer.close);
    const app = startProvisioningHost(home.dir, manifest, base, { STANDIN_SCENARIO: scenario });

    const { seen, chip } = await devServer.reports;
    const active = seen.filter((entry: Json) => entry.state === 'active');
    expect(active.length, JSON.stringify(seen)).toBeGreaterThanOrEqual(3);
    expect(active.every((entry: Json) => entry.message === 'Baixando e verificando o motor local...')).toBe(true);
    const values = active.map((entry: Json) => entry.value);
    expect(values).toEqual([...values].sort((a, b) => a - b));
    expect(values.some((value: number) => value > 0 && value < 100)).toBe(true);
    expect(['ready', 'hidden']).toContain(seen.at(-1).state);
    expect(chip).toContain('Pronto');
    expect(existsSync(shot)).toBe(true);

    app.child.kill('SIGTERM');
    expect(await app.exited).toEqual({ code: 0, signal: null });
  });
});

// Watches the card of the runtime stage and posts each distinct thing it
// shows, until the stage is ready or the whole panel has gone because
// every stage is.
const stageProbe = `(() => {
  const seen = [];
  let midway = false;
  const runtimeCard = () => [...document.querySelectorAll('li[data-state]')].find((li) => li.textContent.includes('Motor local'));
  const look = () => {
    const card = runtimeCard();
    if (!card) {
      if (seen.length) finish({ state: 'hidden' });
      return;
    }
    const bar = card.querySelector('[role=progressbar]');
    const entry = {
      state: card.dataset.state,
      message: card.querySelector('p')?.textContent ?? '',
      value: bar ? Number(bar.getAttribute('aria-valuenow')) : null,
    };
    const last = seen.at(-1);
    if (last && last.state === entry.state && last.message === entry.message && last.value === entry.value) return;
    seen.push(entry);
    if (!midway && entry.value >= 30 && entry.value < 100) {
      midway = true;
      fetch('/midway', { method: 'POST' });
    }
    if (entry.state === 'ready') finish();
  };
  // The header's chip follows once the start's answer has arrived.
  const finish = async (last) => {
    observer.disconnect();
    if (last) seen.push(last);
    const chip = () => document.querySelector('header')?.innerText ?? '';
    for (let wait = 0; wait < 100 && !chip().includes('Pronto'); wait++) await new Promise((r) => setTimeout(r, 100));
    fetch('/report', { method: 'POST', body: JSON.stringify({ seen, chip: chip() }) });
  };
  const observer = new MutationObserver(look);
  observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
})();`;

const uiDist = path.join(repoRoot, 'ui', 'dist');

// The built interface's page with a probe of the test's own in front of it.
function interfacePage(probe: string): string {
  return readFileSync(path.join(uiDist, 'index.html'), 'utf8').replace('<head>', `<head><script>${probe}</script>`);
}
