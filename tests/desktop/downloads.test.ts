// Downloads the page starts in the real window: each goes through the
// host's save dialog to the file the user names there; a link to the
// backend is saved, never opened; an answer that is an HTTP error writes
// nothing and shows a native message.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import {
  DOWNLOAD_REFUSED,
  SAVE_DIALOG,
  pressInWindow,
  saveThroughDialog,
  waitForWindow,
  waitUntilGone,
  windowShown,
} from '../support/native-dialogs';
import { buildDir, testBin } from '../support/paths';
import { start, tempDir, type Spawned } from '../support/process';

const AUDIO = Buffer.from(
  'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\xc0\x5d\x00\x00\x80\xbb\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00',
  'latin1',
);

// The page waits at each step until the test lets it go on.
const page = (backend: string) => `<!doctype html><meta charset="utf-8"><body><script>
const link = (href, name) => {
  const a = document.createElement('a');
  a.href = href; a.download = name; a.target = '_blank'; a.rel = 'noopener';
  document.body.appendChild(a); a.click(); a.remove();
};
const blobLink = () => link(URL.createObjectURL(new Blob([new Uint8Array(${JSON.stringify([...AUDIO])})], { type: 'audio/wav' })), 'morvane_output.wav');
(async () => {
  for (const step of ['blob', 'cancelled', 'refused', 'direct']) {
    await fetch('/go/' + step);
    if (step === 'blob' || step === 'cancelled') blobLink();
    if (step === 'refused') link('${backend}/download/wav?file=outputs%2Fmissing.wav', 'morvane_output.wav');
    if (step === 'direct') link('${backend}/download/wav?file=outputs%2Ftemp_1.wav', 'morvane_output.wav');
  }
})();
</script>`;

describe('downloads in the real window', () => {
  const home = tempDir();
  const saves = path.join(home.dir, 'salvos');
  const waiting = new Map<string, ServerResponse>();
  const released = new Set<string>();
  let backend: ReturnType<typeof createServer>;
  let host: Spawned;
  let dev: Awaited<ReturnType<typeof startDevServer>>;

  const go = async (step: string) => {
    released.add(step);
    waiting.get(step)?.writeHead(204).end();
  };

  beforeAll(async () => {
    backend = createServer((request: IncomingMessage, response: ServerResponse) => {
      if (request.url?.includes('missing')) {
        response.writeHead(404, { 'Content-Type': 'application/json' }).end('{"detail":"Arquivo não encontrado."}');
      } else {
        response
          .writeHead(200, {
            'Content-Type': 'audio/wav',
            'Content-Disposition': 'attachment; filename="../../temp_1.wav"',
          })
          .end(AUDIO);
      }
    });
    await new Promise<void>((resolve) => backend.listen(0, '127.0.0.1', resolve));
    const url = `http://127.0.0.1:${(backend.address() as AddressInfo).port}`;
    const routes: Record<string, (request: IncomingMessage, response: ServerResponse) => void> = {};
    let loaded = () => {};
    const pageLoaded = new Promise<void>((resolve) => (loaded = resolve));
    for (const step of ['blob', 'cancelled', 'refused', 'direct']) {
      routes[`/go/${step}`] = (_, response) => {
        if (step === 'blob') loaded();
        if (released.has(step)) response.writeHead(204).end();
        else waiting.set(step, response);
      };
    }
    dev = await startDevServer(page(url), routes);
    host = start(testBin('morvane-bridge-probe-host'), ['http://127.0.0.1:1420/'], {
      env: {
        ...process.env,
        HOME: home.dir,
        XDG_DATA_HOME: `${home.dir}/data`,
        DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
      },
    });
    // The window's start, slow on a busy machine, is not the first test's to pay.
    await pageLoaded;
  }, 180_000);

  afterAll(async () => {
    host?.child.kill('SIGKILL');
    await dev?.close();
    backend?.closeAllConnections();
    await new Promise((resolve) => backend?.close(resolve));
    home.remove();
  });

  const waitForFile = async (file: string) => {
    for (let waited = 0; !existsSync(file) || readFileSync(file).length < AUDIO.length; waited += 100) {
      if (waited > 20_000) throw new Error(`${file} was not written`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };

  test('a file made by the page is written where the dialog says, and a cancelled dialog writes nothing', async () => {
    mkdirSync(saves, { recursive: true });
    await go('blob');
    const target = path.join(saves, 'primeiro.wav');
    await saveThroughDialog(target);
    await waitForFile(target);
    expect(readFileSync(target).equals(AUDIO)).toBe(true);

    await go('cancelled');
    await pressInWindow(SAVE_DIALOG, 'Escape');
    await waitUntilGone(SAVE_DIALOG);
    expect(readdirSync(saves)).toEqual(['primeiro.wav']);
  });

  test('an HTTP error from the backend is not saved and is told in a native message', async () => {
    await go('refused');
    await waitForWindow(DOWNLOAD_REFUSED);
    expect(windowShown(SAVE_DIALOG)).toBe(false);
    // its one button reads "Fechar"
    mkdirSync(path.join(buildDir, 'screenshots'), { recursive: true });
    execFileSync('import', ['-window', 'root', path.join(buildDir, 'screenshots', 'downloads-refused.png')]);
    await pressInWindow(DOWNLOAD_REFUSED, 'Return');
    await waitUntilGone(DOWNLOAD_REFUSED);
    expect(readdirSync(saves)).toEqual(['primeiro.wav']);
  });

  test('a link to the backend is saved, not opened, under the name it suggests without its folders', async () => {
    await go('direct');
    // The dialog offers the last folder used and the answer's own name.
    await pressInWindow(SAVE_DIALOG, 'Return');
    const target = path.join(saves, 'temp_1.wav');
    await waitForFile(target);
    expect(readFileSync(target).equals(AUDIO)).toBe(true);
    expect(readdirSync(saves).sort()).toEqual(['primeiro.wav', 'temp_1.wav']);
  });
});
