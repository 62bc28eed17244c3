// The interface's own questions and file choosers in the real window: the
// second emotion page's deletion asks in a dialog of the window titled
// "Morvane", in Portuguese, and keeps or removes the record as answered;
// the local tab's "Escolher arquivo .txt" opens the chooser
// "Selecionar arquivo", and the chosen script becomes the text.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { expect, test } from 'vitest';

import { devHostScenariosForFile } from '../support/dev-host-scenario';
import {
  FILE_CHOOSER,
  PAGE_DIALOG,
  chooseTypedPath,
  isModal,
  pressKeysIn,
  waitForDialogOf,
  waitForMainWindow,
  waitUntilClosed,
} from '../support/native-dialogs';
import { buildDir } from '../support/paths';
import { tempDir } from '../support/process';
import { scenarioPageHelpers } from '../support/scenario-page-helpers';

const devHost = devHostScenariosForFile();
const { cleanups, runApp } = devHost;

const KEY = 'AIzaSyDesktopDialogs-0123456789abcdefgh';
const shots = path.join(buildDir, 'screenshots');
const shoot = (name: string) => {
  mkdirSync(shots, { recursive: true });
  execFileSync('import', ['-window', 'root', path.join(shots, `interface-dialogs-${name}.png`)]);
};

// Each press of the delete button waits in the page until the test has
// answered its dialog.
const deleteScenario = `
  ${scenarioPageHelpers}
  const storedHistory = () => withDatabase((database, resolve) => {
    const read = database.transaction('app_data').objectStore('app_data').get('emotiontts2.audio-history.v1');
    read.onsuccess = () => {
      database.close();
      resolve(Array.isArray(read.result) ? read.result.length : null);
    };
  });
  const records = () => [...document.querySelectorAll('section[aria-label="Áudios gerados"] > ul > li')];
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  await openMode('Emotion TTS 2.0');
  const generate = await until(() => byText('button', 'Gerar áudio com emoção'), 'the generate button');
  await until(() => !generate.disabled, 'the history read');
  const box = document.querySelector('#emotiontts2-transcript');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, 'O farol acendeu e o mar ficou calmo.');
  box.dispatchEvent(new Event('input', { bubbles: true }));
  generate.click();
  await until(() => records().length === 1 && storedHistory().then((count) => count === 1), 'the saved record');
  const remove = () => records()[0].querySelector('button[aria-label^="Excluir áudio de"]');
  // declined, the question returns and nothing is left to happen
  remove().click();
  const afterCancel = { shown: records().length, stored: await storedHistory() };
  remove().click();
  await until(() => records().length === 0 && storedHistory().then((count) => count === 0), 'the deletion');
  post({ afterCancel });
`;

test('the deletion on the second emotion page asks in a dialog of the window, in Portuguese, and does as answered', async () => {
  const home = tempDir();
  cleanups.push(home.remove);
  const run = runApp(home.dir, deleteScenario);
  const main = await waitForMainWindow(PAGE_DIALOG, 60_000);

  const declined = await waitForDialogOf(main, PAGE_DIALOG, 120_000);
  expect(isModal(declined)).toBe(true);
  shoot('delete-confirm');
  await pressKeysIn(declined, 'alt+c');
  await waitUntilClosed(declined);

  const accepted = await waitForDialogOf(main, PAGE_DIALOG);
  await pressKeysIn(accepted, 'alt+o');
  await waitUntilClosed(accepted);

  const report = await run;
  expect(report.crashed).toBeUndefined();
  expect(report.afterCancel).toEqual({ shown: 1, stored: 1 });
}, 240_000);

const SCRIPT = 'Era uma vez um farol à beira-mar.\nEle acendia ao anoitecer.';

const importScenario = `
  ${scenarioPageHelpers}
  const panel = await until(() => document.querySelector('section[aria-label="Importar Roteiro (.txt)"]'), 'the import panel');
  await press(byText('button', 'Escolher arquivo .txt'));
  const text = await until(() => {
    const value = document.querySelector('textarea[aria-label="Texto para gerar"]')?.value;
    return value && value !== '' && value;
  }, 'the imported text');
  post({ text, panel: Boolean(panel) });
`;

test('"Escolher arquivo .txt" opens the chooser "Selecionar arquivo", and the chosen script becomes the text', async () => {
  const home = tempDir();
  cleanups.push(home.remove);
  const script = path.join(home.dir, 'roteiro.txt');
  writeFileSync(script, SCRIPT);
  const run = runApp(home.dir, importScenario);
  const main = await waitForMainWindow(PAGE_DIALOG, 60_000);

  const chooser = await waitForDialogOf(main, FILE_CHOOSER, 120_000);
  expect(isModal(chooser)).toBe(true);
  shoot('script-chooser');
  await chooseTypedPath(chooser, script);

  const report = await run;
  expect(report.crashed).toBeUndefined();
  expect(report.text).toBe(SCRIPT);
}, 240_000);
