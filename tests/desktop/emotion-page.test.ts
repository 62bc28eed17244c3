// The first emotion page in the real window: a test build of the interface
// whose Gemini origin is the stand-in, in the development host with a
// private keyring. A generation made in one run is back, with its form and
// its audio, in the next.
import { expect, test } from 'vitest';

import { devHostScenariosForFile } from '../support/dev-host-scenario';
import { tempDir } from '../support/process';
import { scenarioPageHelpers } from '../support/scenario-page-helpers';

const devHost = devHostScenariosForFile();
const { cleanups, runApp } = devHost;

const KEY = 'AIzaSyDesktopEmotion-0123456789abcdefgh';
const SCRIPT = 'O farol acendeu ao anoitecer [sighs] e o mar ficou calmo.';

const pageHelpers = `
  ${scenarioPageHelpers}
  const appData = async () => {
    const stored = await withDatabase((database, resolve) => {
      const store = database.transaction('app_data').objectStore('app_data');
      const keys = store.getAllKeys();
      const history = store.get('emotiontts.history.v1');
      const form = store.get('emotiontts.form.v1');
      store.transaction.oncomplete = () => {
        database.close();
        resolve({ keys: keys.result, list: history.result, text: form.result?.text });
      };
    });
    return {
      keys: stored.keys.filter((key) => String(key).startsWith('emotiontts.')).sort(),
      text: stored.text,
      records: Array.isArray(stored.list)
        ? await Promise.all(stored.list.map(async (entry) => ({ voice: entry.voice, size: await audioBytes(entry.blob), url: 'url' in entry })))
        : null,
    };
  };
  const openPage = async () => {
    await openMode('Emotion TTS 1.0', 'Emotion TTS — Texto para voz com emoções');
    await until(() => !byText('[role="status"]', 'Restaurando seu roteiro'), 'the restore');
    // the key card goes once the keys are read, which moves what is below it
    await until(() => !byText('[role="note"]', 'Configuração necessária'), 'the keys read');
    return document.querySelector('#emotiontts-transcript');
  };
`;

const generateScenario = `
  ${pageHelpers}
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  const script = await openPage();
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(script, ${JSON.stringify(SCRIPT)});
  script.dispatchEvent(new Event('input', { bubbles: true }));
  const voice = document.querySelector('#emotiontts-voice');
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(voice, 'Puck');
  voice.dispatchEvent(new Event('change', { bubbles: true }));
  byText('button', 'Gerar áudio com emoção').click();
  await until(() => byText('[data-notice]', 'Áudio gerado!'), 'the audio');
  const stored = await until(async () => {
    const data = await appData();
    return data.records?.length === 1 && data.text === ${JSON.stringify(SCRIPT)} && data;
  }, 'the saved history');
  post({ stored });
`;

const reopenScenario = `
  ${pageHelpers}
  const script = await openPage();
  // read anew each time: the list may render its card again
  const card = () => document.querySelector('#audio-list > li');
  const details = (await until(card, 'the record')).textContent;
  const playing = watchFor(() => card()?.textContent.includes('Reproduzindo'));
  await press(await until(() => card()?.querySelector('button[aria-label="Ouvir áudio de Puck"]'), 'the play button'));
  await until(playing, 'the playback: ' + card().textContent);
  const duration = await until(() => {
    // the time line's end
    const text = card().querySelector('input[aria-label="Posição do áudio"]')?.nextElementSibling?.textContent;
    return text && text !== '--:--' && text;
  }, 'the duration');
  post({ text: script.value, voice: document.querySelector('#emotiontts-voice').value, details, duration, stored: await appData() });
`;

test('a generation is back after a restart: the form, the history entry with its audio, which plays', async () => {
  const home = tempDir();
  cleanups.push(home.remove);

  const first = await runApp(home.dir, generateScenario);
  expect(first.crashed).toBeUndefined();
  expect(first.stored.keys).toEqual([
    'emotiontts.form.v1',
    'emotiontts.history.v1',
    'emotiontts.humanization-review.v1',
  ]);
  expect(first.stored.records).toEqual([{ voice: 'Puck', size: expect.any(Number), url: false }]);
  expect(first.stored.records[0].size).toBeGreaterThan(44);

  const second = await runApp(home.dir, reopenScenario);
  expect(second.crashed).toBeUndefined();
  expect(second.text).toBe(SCRIPT);
  expect(second.voice).toBe('Puck');
  expect(second.details).toContain('• Voz Puck • gemini-3.1-flash-tts-preview • Temp 1.0 • 1 etapa(s)');
  // the stored record is a 24 kHz mono 16-bit WAV: its length in whole seconds
  const seconds = Math.floor((first.stored.records[0].size - 44) / 48_000);
  expect(second.duration).toBe(`${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`);
  expect(second.stored.records).toEqual(first.stored.records);

  const speech = (await devHost.standin.log()).filter((entry) => entry.body_text.includes('### TRANSCRIPT'));
  expect(speech).toHaveLength(1);
  expect(speech[0].key).toBe(KEY);
}, 240_000);

// A guard against the window freezing while records are played, written
// and restored: many generations with a playback between them, a kill, and
// a restore that plays.
const GENERATIONS = 25;
const longRunHelpers = `
  ${pageHelpers}
  const cards = () => [...document.querySelectorAll('#audio-list > li')];
  const playButton = (card) => card.querySelector('button[aria-label="Ouvir áudio de Puck"]');
  const storedTexts = async () => {
    const list = await withDatabase((database, resolve) => {
      const read = database.transaction('app_data').objectStore('app_data').get('emotiontts.history.v1');
      read.onsuccess = () => (database.close(), resolve(read.result));
    });
    return Array.isArray(list) ? list.map((entry) => entry.text) : [];
  };
`;
const expectedTexts = Array.from({ length: 12 }, (_, n) => `Frase ${GENERATIONS - n} da sessão longa.`);

const longRunScenario = `
  ${longRunHelpers}
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  const script = await openPage();
  const voice = document.querySelector('#emotiontts-voice');
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(voice, 'Puck');
  voice.dispatchEvent(new Event('change', { bubbles: true }));
  for (let n = 1; n <= ${GENERATIONS}; n++) {
    const text = 'Frase ' + n + ' da sessão longa.';
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(script, text);
    script.dispatchEvent(new Event('input', { bubbles: true }));
    const generate = await until(() => { const button = byText('button', 'Gerar áudio com emoção'); return button && !button.disabled && button; }, 'the generate button ' + n);
    generate.click();
    await until(() => cards()[0]?.textContent.includes(text) && !byText('button', 'Gerar áudio com emoção')?.disabled, 'generation ' + n).catch((error) => {
      throw new Error(error.message + '; the notice: ' + (document.querySelector('[data-notice]')?.textContent ?? 'none'));
    });
    // a different record each time, played and paused
    const at = n % cards().length;
    const playing = watchFor(() => cards()[at]?.textContent.includes('Reproduzindo'));
    await press(await until(() => playButton(cards()[at]), 'the play button of record ' + at));
    await until(playing, 'the playback after generation ' + n);
    // paused by a press, unless it has played out by itself meanwhile
    if (cards()[at].textContent.includes('Reproduzindo')) await press(playButton(cards()[at]));
    await until(() => cards()[at].textContent.includes('Pausado'), 'the pause after generation ' + n);
  }
  const texts = ${JSON.stringify(expectedTexts)};
  await until(async () => JSON.stringify(await storedTexts()) === JSON.stringify(texts), 'the saved history');
  post({ shown: cards().map((card) => texts.find((text) => card.textContent.includes(text)) ?? card.textContent) });
`;

const restoreAfterKillScenario = `
  ${longRunHelpers}
  await openPage();
  const texts = ${JSON.stringify(expectedTexts)};
  await until(() => cards().length === texts.length, 'the records');
  const newest = watchFor(() => cards()[0]?.textContent.includes('Reproduzindo'));
  await press(await until(() => playButton(cards()[0]), 'the play button'));
  await until(newest, 'the playback: ' + cards()[0].textContent);
  const last = cards().length - 1;
  const oldest = watchFor(() => cards()[last]?.textContent.includes('Reproduzindo'));
  await press(await until(() => playButton(cards()[last]), 'the last play button'));
  await until(oldest, 'the playback of the oldest record');
  post({ shown: cards().map((card) => texts.find((text) => card.textContent.includes(text)) ?? card.textContent), stored: await storedTexts() });
`;

test(`${GENERATIONS} generations with a record played between them, a kill, and a restore that plays: no freeze, every record back`, async () => {
  const home = tempDir();
  cleanups.push(home.remove);
  const first = await runApp(home.dir, longRunScenario, 'kill');
  expect(first.crashed).toBeUndefined();
  expect(first.shown).toEqual(expectedTexts);
  const second = await runApp(home.dir, restoreAfterKillScenario);
  expect(second.crashed).toBeUndefined();
  expect(second).toEqual({ shown: expectedTexts, stored: expectedTexts });
}, 600_000);
