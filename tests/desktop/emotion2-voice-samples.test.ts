// A voice sample of the second emotion page in the real window, which plays
// no audio that a press did not start: a sample made through the stand-in
// plays from the press on "Ouvir amostra", and once saved, after a restart,
// from the press on "Ouvir salva", read from the device without a request.
// Presses as fast as the buttons allow, each taking the one element of the
// samples from a sample it may still be opening, leave the window answering.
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
  // opened before the page has read its keys, the library waits for them
  const voice = await until(() => rows().find((item) => item.querySelector('p')?.textContent === ${JSON.stringify(row)}), 'the voice ${row}')
    .catch((error) => { throw new Error(String(error) + ' in: ' + (panel()?.textContent ?? 'no library').slice(-700)); });
  if (panel().textContent.includes('Configure uma chave Gemini')) throw new Error('the library asked for a key');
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

const VOICES = ['Alice', 'Bento', 'Cecília', 'Dario', 'Elisa', 'Fábio'];
// a voice id is plain ASCII
const voiceId = (name: string) =>
  `pt-br-${name
    .normalize('NFD')
    .replace(/[^a-z]/gi, '')
    .toLowerCase()}`;

// Samples of the first five voices kept on the device, one second of a tone
// each, for the next run to read as the database's own files.
const keepSamplesScenario = `
  ${scenarioPageHelpers}
  const samples = await Promise.all(${JSON.stringify(VOICES.slice(0, 5))}.map(async (label, at) => {
    const bytes = new DataView(new ArrayBuffer(44 + 48_000));
    [...'RIFF'].forEach((c, i) => bytes.setUint8(i, c.charCodeAt(0)));
    bytes.setUint32(4, 36 + 48_000, true);
    [...'WAVEfmt '].forEach((c, i) => bytes.setUint8(8 + i, c.charCodeAt(0)));
    bytes.setUint32(16, 16, true);
    bytes.setUint16(20, 1, true);
    bytes.setUint16(22, 1, true);
    bytes.setUint32(24, 24_000, true);
    bytes.setUint32(28, 48_000, true);
    bytes.setUint16(32, 2, true);
    bytes.setUint16(34, 16, true);
    [...'data'].forEach((c, i) => bytes.setUint8(36 + i, c.charCodeAt(0)));
    bytes.setUint32(40, 48_000, true);
    for (let n = 0; n < 24_000; n++) bytes.setInt16(44 + n * 2, Math.round(8000 * Math.sin((n * 2 * Math.PI * (300 + 50 * at)) / 24_000)), true);
    const voiceId = ${JSON.stringify(VOICES.slice(0, 5).map(voiceId))}[at];
    return { cacheKey: 'public:' + voiceId, voiceId, label, languageCode: 'pt-BR', blob: new Blob([bytes.buffer], { type: 'audio/wav' }), savedAt: 1000 - at };
  }));
  await withDatabase((database, resolve) => {
    const transaction = database.transaction('app_data', 'readwrite');
    transaction.objectStore('app_data').put(samples, 'emotiontts2.catalog-preview-cache.v1');
    transaction.oncomplete = () => { database.close(); resolve(); };
  });
  post({ kept: samples.length });
`;

// The sample button of five voices ("Ouvir salva" for kept samples, "Ouvir
// amostra" for samples to be made, whose making disables the others), each
// pressed as soon as it takes a press, then "Ouvir amostra" of a sixth,
// whose sample plays while the window still answers.
const fastPressesScenario = (firstButtons: string) => `
  ${scenarioPageHelpers}
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  await openMode('Emotion TTS 2.0');
  const generate = await until(() => byText('button', 'Gerar áudio com emoção'), 'the generate button');
  await until(() => !generate.disabled, 'the history read');
  byText('button', 'Trocar voz').click();
  const rowOf = (name) => [...document.querySelectorAll('[aria-label="Vozes encontradas"] > li')].find((item) => item.querySelector('p')?.textContent === name);
  const sampleButton = (name, text) => {
    const button = [...(rowOf(name)?.querySelectorAll('button') ?? [])].find((item) => item.textContent === text);
    return button && !button.disabled && button;
  };
  const names = ${JSON.stringify(VOICES)};
  const library = () => document.querySelector('section[aria-labelledby="emotiontts2-library-heading"]');
  await until(() => names.every(rowOf), 'the voices')
    .catch((error) => { throw new Error(String(error) + ' in: ' + (library()?.textContent ?? 'no library').slice(-700)); });
  const started = performance.now();
  for (const name of names.slice(0, 5))
    await press(await until(() => sampleButton(name, ${JSON.stringify(firstButtons)}), 'the sample button of ' + name));
  const fivePressesMs = Math.round(performance.now() - started);
  const last = names[5];
  await press(await until(() => sampleButton(last, 'Ouvir amostra'), 'the sample button of ' + last));
  const player = await until(() => rowOf(last).querySelector('audio'), 'the last sample player');
  const state = () => 'paused ' + player.paused + ' at ' + player.currentTime + ' s, error ' + player.error?.code;
  await until(() => !player.paused && player.currentTime > 0.2, 'the last sample playing')
    .catch((error) => { throw new Error(String(error) + ': ' + state()); });
  // the window still draws frames and answers a press
  await new Promise((resolve) => requestAnimationFrame(resolve));
  await press(await until(() => sampleButton(last, 'Fechar amostra'), 'the close button'));
  await until(() => !rowOf(last).querySelector('audio'), 'the sample closed');
  post({ label: player.getAttribute('aria-label'), fivePressesMs });
`;

test.each([
  { kept: true, buttons: 'Ouvir salva' },
  { kept: false, buttons: 'Ouvir amostra' },
])(
  '$buttons pressed on five voices as fast as they take it, then "Ouvir amostra" on a sixth: the window answers and the last sample plays',
  async ({ kept, buttons }) => {
    await devHost.standin.script({
      catalogue: VOICES.map((name) => ({ id: voiceId(name), display_name: name, language_code: 'pt-BR' })),
    });
    const home = tempDir();
    cleanups.push(home.remove);
    if (kept) expect(await runApp(home.dir, keepSamplesScenario)).toEqual({ kept: 5 });
    const run = await runApp(home.dir, fastPressesScenario(buttons));
    expect(run.crashed).toBeUndefined();
    expect(run.label).toBe('Ouvir amostra de Fábio');
    console.log(`five presses of "${buttons}" took ${run.fivePressesMs} ms`);
    const speech = (await devHost.standin.log()).filter((entry) => entry.route === 'interactions');
    expect(speech.map((entry) => entry.body.generation_config.speech_config[0].voice)).toEqual(
      (kept ? VOICES.slice(5) : VOICES).map(voiceId),
    );
  },
  300_000,
);
