// A voice sample of the second emotion page in the real window, which plays
// no audio that a press did not start: a sample made through the stand-in
// plays from the press on "Ouvir amostra", and once saved, after a restart,
// from the press on "Ouvir salva", read from the device without a request.
import { expect, test } from 'vitest';

import { devHostScenariosForFile } from '../support/dev-host-scenario';
import { tempDir } from '../support/process';
import { scenarioPageHelpers } from '../support/scenario-page-helpers';

const devHost = devHostScenariosForFile();
const { cleanups, runApp } = devHost;

const KEY = 'AIzaSyDesktopVoiceSample-0123456789abcd';
const SAVED_NAME = 'Clara do teste';

// Presses the sample button of the row named `row`, whose text is `button`,
// and reports how far the sample's own player got by itself.
const sampleScenario = (row: string, button: string, afterwards: string) => `
  ${scenarioPageHelpers}
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  await openMode('Emotion TTS 2.0');
  const generate = await until(() => byText('button', 'Gerar áudio com emoção'), 'the generate button');
  await until(() => !generate.disabled, 'the history read');
  byText('button', 'Trocar voz').click();
  const rows = () => [...document.querySelectorAll('[aria-label="Vozes encontradas"] > li')];
  const panel = () => document.querySelector('section[aria-labelledby="emotiontts2-library-heading"]');
  // opened before the page had read its keys, the library asks for one: once
  // they are read, it is closed and opened again
  await until(() => [...panel().querySelectorAll('option')].some((option) => option.textContent === 'Chave 1'), 'the key of the project');
  if (panel().textContent.includes('Configure uma chave Gemini para consultar o catálogo de vozes.')) {
    const toggle = panel().querySelector('h2 button');
    toggle.click();
    await until(() => toggle.getAttribute('aria-expanded') === 'false', 'the library closed');
    toggle.click();
  }
  const voice = await until(() => rows().find((item) => item.querySelector('p')?.textContent === ${JSON.stringify(row)}), 'the voice ${row}')
    .catch((error) => { throw new Error(String(error) + ' in: ' + (panel()?.textContent ?? 'no library').slice(-700)); });
  const sampleButton = await until(() => [...voice.querySelectorAll('button')].find((item) => item.textContent === ${JSON.stringify(button)}), 'the button ${button}');
  await press(sampleButton);
  const player = await until(() => voice.querySelector('audio'), 'the sample player');
  const state = () => 'paused ' + player.paused + ' at ' + player.currentTime + ' s, error ' + player.error?.code;
  await until(() => player.readyState >= 1, 'the sample loaded');
  const moving = await until(() => !player.paused && player.currentTime > 0.2 && { label: player.getAttribute('aria-label'), duration: player.duration }, 'the sample playing')
    .catch((error) => { throw new Error(String(error) + ': ' + state()); });
  ${afterwards}
  post({ ...moving, ...(typeof saved === 'undefined' ? {} : { saved }) });
`;

const saveSample = `
  const name = voice.querySelector('input[type="text"]');
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(name, ${JSON.stringify(SAVED_NAME)});
  name.dispatchEvent(new Event('input', { bubbles: true }));
  byText('button', 'Salvar voz e amostra').click();
  const saved = (await until(() => byText('h4', 'Amostra salva de'), 'the saved sample')).textContent;
`;

test('a sample plays from the press on "Ouvir amostra", and after a restart from the press on "Ouvir salva" without a request', async () => {
  const home = tempDir();
  cleanups.push(home.remove);

  const first = await runApp(home.dir, sampleScenario('Clara', 'Ouvir amostra', saveSample));
  expect(first.crashed).toBeUndefined();
  expect(first).toMatchObject({ label: 'Ouvir amostra de Clara', saved: `Amostra salva de ${SAVED_NAME}` });
  expect(first.duration).toBeGreaterThan(1);
  const speech = (await devHost.standin.log()).filter((entry) => entry.route === 'interactions');
  expect(speech).toHaveLength(1);

  const second = await runApp(home.dir, sampleScenario(SAVED_NAME, 'Ouvir salva', ''));
  expect(second.crashed).toBeUndefined();
  expect(second.label).toBe(`Ouvir amostra de ${SAVED_NAME}`);
  expect(second.duration).toBeCloseTo(first.duration, 1);
  expect((await devHost.standin.log()).filter((entry) => entry.route === 'interactions')).toHaveLength(speech.length);
}, 300_000);
