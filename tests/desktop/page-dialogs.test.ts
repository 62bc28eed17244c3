// The page's own dialogs in the real window: alert, confirm and prompt are
// asked in dialogs of the window, modal to it and titled "Morvane", and
// the user's answer reaches the page; a file input opens the window's
// chooser "Selecionar arquivo", which lists only the input's accepted
// types, takes several files when the input does, and hands the chosen
// files to the page.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startDevServer } from '../support/dev-server';
import {
  FILE_CHOOSER,
  acceptChooser,
  PAGE_DIALOG,
  chooseTypedPath,
  isModal,
  pressKeysIn,
  selectEverythingListed,
  typeIn,
  waitForDialogOf,
  waitForMainWindow,
  waitUntilClosed,
} from '../support/native-dialogs';
import { buildDir, testBin } from '../support/paths';
import { start, tempDir, type Spawned } from '../support/process';

// the clone tabs' reference input
const AUDIO_TYPES = 'audio/*,.wav,.mp3,.ogg,.webm,.m4a,.aac,.flac';

// The page makes each call the test hands it and posts back what it gave;
// a file input posts the names and sizes of its files when they change,
// and its files as they stay when the chooser is cancelled.
const page = `<!doctype html><meta charset="utf-8"><style>
  input { position: fixed; left: 0; width: 400px; height: 120px; }
  #one { top: 0; } #several { top: 200px; }
</style><body>
<input id="one" type="file" accept="${AUDIO_TYPES}">
<input id="several" type="file" accept="${AUDIO_TYPES}" multiple>
<script>
const answer = (value) => fetch('/answer', { method: 'POST', body: JSON.stringify(value) });
const files = (input) => [...input.files].map((file) => [file.name, file.size]);
for (const input of document.querySelectorAll('input')) {
  input.addEventListener('change', () => answer({ [input.id]: files(input) }));
  input.addEventListener('cancel', () => answer({ cancelled: input.id, kept: files(input) }));
}
(async () => {
  for (;;) {
    const { call, args } = await (await fetch('/next')).json();
    const value = window[call](...args);
    await answer(value === undefined ? 'closed' : value);
  }
})();
</script>`;

// Items handed over in order, whichever side comes first.
function queue<T>() {
  const items: T[] = [];
  const takers: ((item: T) => void)[] = [];
  return {
    push: (item: T) => (takers.length ? takers.shift()!(item) : items.push(item)),
    next: () => (items.length ? Promise.resolve(items.shift()!) : new Promise<T>((take) => takers.push(take))),
  };
}

const WAV = Buffer.from(
  'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\xc0\x5d\x00\x00\x80\xbb\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00',
  'latin1',
);
const OGG = Buffer.concat([Buffer.from('OggS\x00\x02', 'latin1'), Buffer.alloc(58)]);

describe('the page’s dialogs in the real window', () => {
  const home = tempDir();
  const folder = path.join(home.dir, 'arquivos');
  const shots = path.join(buildDir, 'screenshots');
  const calls = queue<ServerResponse>();
  const answers = queue<unknown>();
  let host: Spawned;
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let main = '';

  const shoot = (name: string) =>
    execFileSync('import', ['-window', 'root', path.join(shots, `page-dialogs-${name}.png`)]);
  const ask = async (call: string, ...args: unknown[]) =>
    (await calls.next()).writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({ call, args }));
  // a real press, which a file input needs before it opens a chooser
  const pressInput = (y: number) =>
    execFileSync('xdotool', ['mousemove', '--window', main, '200', String(y), 'click', '1'], { timeout: 10_000 });

  beforeAll(async () => {
    mkdirSync(shots, { recursive: true });
    mkdirSync(folder, { recursive: true });
    for (const [name, bytes] of [
      ['voz.wav', WAV],
      ['fala.ogg', OGG],
      ['roteiro.txt', Buffer.from('Olá.\n')],
      ['capa.png', Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')],
    ] as const)
      writeFileSync(path.join(folder, name), bytes);
    // the chooser opens on the host's working folder, as a user's own
    // settings may ask
    const settings = path.join(home.dir, 'config', 'glib-2.0', 'settings');
    mkdirSync(settings, { recursive: true });
    writeFileSync(path.join(settings, 'keyfile'), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");

    dev = await startDevServer(page, {
      '/next': (_: IncomingMessage, response: ServerResponse) => calls.push(response),
      '/answer': (request: IncomingMessage, response: ServerResponse) => {
        let body = '';
        request.on('data', (chunk) => (body += chunk));
        request.on('end', () => {
          answers.push(JSON.parse(body));
          response.writeHead(204).end();
        });
      },
    });
    host = start(testBin('morvane-bridge-probe-host'), ['http://127.0.0.1:1420/'], {
      cwd: folder,
      env: {
        ...process.env,
        HOME: home.dir,
        XDG_DATA_HOME: `${home.dir}/data`,
        XDG_CONFIG_HOME: `${home.dir}/config`,
        GSETTINGS_BACKEND: 'keyfile',
        DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus',
      },
    });
    main = await waitForMainWindow(PAGE_DIALOG);
  }, 180_000);

  afterAll(async () => {
    host?.child.kill('SIGKILL');
    await dev?.close();
    home.remove();
  });

  const MESSAGE = 'Excluir este áudio do histórico local? Esta ação não pode ser desfeita.';
  type Answer = { keys: string[] } | { type: string };
  test.each<[string, string, unknown[], Answer[], unknown]>([
    ['confirm-ok', 'confirm', [MESSAGE], [{ keys: ['alt+o'] }], true],
    ['confirm-cancelar', 'confirm', [MESSAGE], [{ keys: ['alt+c'] }], false],
    ['confirm-escape', 'confirm', [MESSAGE], [{ keys: ['Escape'] }], false],
    ['alert', 'alert', ['O áudio foi salvo.'], [{ keys: ['Return'] }], 'closed'],
    ['prompt-default', 'prompt', ['Nome da voz:', 'Aurora'], [{ keys: ['Return'] }], 'Aurora'],
    ['prompt-typed', 'prompt', ['Nome da voz:', 'Aurora'], [{ type: 'Voz Nova' }, { keys: ['Return'] }], 'Voz Nova'],
    ['prompt-cancelar', 'prompt', ['Nome da voz:', 'Aurora'], [{ keys: ['alt+c'] }], null],
  ])(
    '%s: a modal dialog of the window titled "Morvane" gives the page its answer',
    async (name, call, args, steps, expected) => {
      await ask(call, ...args);
      const dialog = await waitForDialogOf(main, PAGE_DIALOG);
      expect(isModal(dialog)).toBe(true);
      shoot(name);
      for (const step of steps) {
        if ('keys' in step) await pressKeysIn(dialog, ...step.keys);
        else await typeIn(dialog, step.type);
      }
      expect(await answers.next()).toEqual(expected);
      await waitUntilClosed(dialog);
    },
  );

  test('a file input opens the chooser "Selecionar arquivo", modal to the window; the typed file reaches the page', async () => {
    pressInput(60);
    const chooser = await waitForDialogOf(main, FILE_CHOOSER);
    expect(isModal(chooser)).toBe(true);
    shoot('chooser-one');
    await chooseTypedPath(chooser, path.join(folder, 'voz.wav'));
    expect(await answers.next()).toEqual({ one: [['voz.wav', WAV.length]] });
  });

  test('"Cancelar" in the chooser leaves the input with its files', async () => {
    pressInput(60);
    const chooser = await waitForDialogOf(main, FILE_CHOOSER);
    await pressKeysIn(chooser, 'alt+c');
    expect(await answers.next()).toEqual({ cancelled: 'one', kept: [['voz.wav', WAV.length]] });
    await waitUntilClosed(chooser);
  });

  test('an input of several files: the chooser lists only its accepted types and gives them all', async () => {
    pressInput(260);
    const chooser = await waitForDialogOf(main, FILE_CHOOSER);
    await selectEverythingListed(chooser);
    shoot('chooser-several');
    await acceptChooser(chooser);
    expect(await answers.next()).toEqual({
      several: [
        ['fala.ogg', OGG.length],
        ['voz.wav', WAV.length],
      ],
    });
    await waitUntilClosed(chooser);
  });
});
