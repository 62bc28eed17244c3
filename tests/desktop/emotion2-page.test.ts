// The second emotion page in the real window: a test build of the interface
// whose Gemini origin is the stand-in, in the development host with a
// private keyring. A transcript spoken in one run is in the history of the
// next, with its audio, which one press on its player plays. Each run ends
// with SIGTERM, which the host takes as its window's close request.
import { expect, test } from 'vitest';

import { devHostScenariosForFile } from '../support/dev-host-scenario';
import { tempDir } from '../support/process';
import { scenarioPageHelpers } from '../support/scenario-page-helpers';

const devHost = devHostScenariosForFile();
const { cleanups, runApp } = devHost;

const KEY = 'AIzaSyDesktopEmotionTwo-0123456789abcdef';
const TRANSCRIPT = 'O farol acendeu <sigh> e o mar ficou calmo.';

const pageHelpers = `
  ${scenarioPageHelpers}
  const storedHistory = async () => {
    const list = await withDatabase((database, resolve) => {
      const read = database.transaction('app_data').objectStore('app_data').get('emotiontts2.audio-history.v1');
      read.onsuccess = () => {
        database.close();
        resolve(read.result);
      };
    });
    return Array.isArray(list)
      ? Promise.all(list.map(async ({ audio }) => ({ id: audio.id, text: audio.text, voice: audio.voice, size: await audioBytes(audio.blob) })))
      : null;
  };
  const openPage = async () => {
    await openMode('Emotion TTS 2.0');
    const generate = await until(() => byText('button', 'Gerar áudio com emoção'), 'the generate button');
    await until(() => !generate.disabled, 'the history read');
    return generate;
  };
  const records = () => [...document.querySelectorAll('section[aria-label="Áudios gerados"] > ul > li')];
`;

const speakScenario = `
  ${pageHelpers}
  await putGeminiKeys([${JSON.stringify(KEY)}]);
  const generate = await openPage();
  const box = document.querySelector('#emotiontts2-transcript');
  Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, ${JSON.stringify(TRANSCRIPT)});
  box.dispatchEvent(new Event('input', { bubbles: true }));
  generate.click();
  await until(() => byText('[aria-label="Estado da geração"]', 'Áudio pronto: 1/1'), 'the audio');
  const stored = await until(async () => {
    const list = await storedHistory();
    return list?.length === 1 && list;
  }, 'the saved history');
  post({ stored, shown: records().length });
`;

const reopenScenario = `
  ${pageHelpers}
  await openPage();
  const record = await until(() => records()[0], 'the record');
  // the restored audio is read by the window's own player
  const player = record.querySelector('audio[aria-label="Ouvir áudio de Kore"]');
  const duration = await until(() => player.readyState >= 1 && Number.isFinite(player.duration) && player.duration, 'the audio length, error ' + player.error?.code);
  // and still read once the page has written its history back
  const played = await fetch(player.src).then((answer) => answer.arrayBuffer()).then((bytes) => bytes.byteLength, (error) => String(error));
  post({ shown: records().length, text: record.textContent, duration, played, stored: await storedHistory() });
`;

test('a transcript spoken through the stand-in is in the history after a restart, with its audio', async () => {
  const home = tempDir();
  cleanups.push(home.remove);

  const first = await runApp(home.dir, speakScenario);
  expect(first.crashed).toBeUndefined();
  expect(first.shown).toBe(1);
  expect(first.stored).toEqual([{ id: expect.any(String), text: TRANSCRIPT, voice: 'Kore', size: expect.any(Number) }]);
  expect(first.stored[0].size).toBeGreaterThan(44);
  const speech = (await devHost.standin.log()).filter(
    (entry) => entry.route === 'interactions' && entry.body?.response_format,
  );
  expect(speech.map((entry) => [entry.key, entry.http, entry.body.input[0].content[0].text])).toEqual([
    [KEY, 200, TRANSCRIPT],
  ]);

  const second = await runApp(home.dir, reopenScenario);
  expect(second.crashed).toBeUndefined();
  expect(second.shown).toBe(1);
  expect(second.text).toContain(TRANSCRIPT);
  expect(second.text).toContain('· Kore · 1 etapa(s) ·');
  expect(second.stored).toEqual(first.stored);
  expect(second.played).toBe(first.stored[0].size);
  // the stored record is a 24 kHz mono 16-bit WAV
  expect(second.duration).toBeCloseTo((first.stored[0].size - 44) / 48_000, 1);
  // nothing is spoken again
  expect((await devHost.standin.log()).filter((entry) => entry.route === 'interactions')).toHaveLength(speech.length);
}, 240_000);

// Every source the records' players start to load, from the page's opening;
// ONE press of the pointer that reaches the play button of the restored
// record's player (the control at its left, after the 15 s skip back).
const pressPlayScenario = `
  ${pageHelpers}
  const loads = [];
  document.addEventListener('loadstart', (event) => {
    if (event.target.closest?.('section[aria-label="Áudios gerados"]')) loads.push(event.target.getAttribute('src'));
  }, true);
  await openPage();
  const record = await until(() => records()[0], 'the record');
  const player = record.querySelector('audio[aria-label="Ouvir áudio de Kore"]');
  const duration = await until(() => player.readyState >= 1 && Number.isFinite(player.duration) && player.duration, 'the audio length');
  const loadsBefore = [...loads];
  // On a busy machine a click at the play button's place just after the
  // player scrolled into view reached the player but not its controls. The
  // play button calls play() within its click, so a press that leaves the
  // player paused is made again; what a press starts is checked below.
  player.scrollIntoView({ block: 'center', behavior: 'instant' });
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  for (let presses = 1; ; presses++) {
    await press(player, (box) => ({ x: box.left + 56, y: box.top + box.height / 2 }));
    if (!player.paused) break;
    if (presses === 20) throw new Error('none of 20 presses reached the play button: ' + loads.length + ' source(s) loaded');
    await new Promise((r) => setTimeout(r, 250));
  }
  const state = () => 'paused ' + player.paused + ' at ' + player.currentTime + ' s, error ' + player.error?.code;
  const moved = await until(() => player.currentTime > 0.2 && player.currentTime, 'the time moving')
    .catch((error) => { throw new Error(String(error) + ': ' + state()); });
  post({ duration, loadsBefore, loads, moved, source: player.getAttribute('src') });
`;

test('a record restored after the window was closed plays from one press on its player, its one source loaded', async () => {
  const home = tempDir();
  cleanups.push(home.remove);

  const first = await runApp(home.dir, speakScenario);
  expect(first.crashed).toBeUndefined();
  const bytes = first.stored[0].size;

  const second = await runApp(home.dir, pressPlayScenario);
  expect(second.crashed).toBeUndefined();
  expect(second.duration).toBeCloseTo((bytes - 44) / 48_000, 1);
  // the audio in memory was its first and only source: a source replaced
  // after its head was read leaves the window's player loading
  expect(second.loadsBefore).toEqual([second.source]);
  // and playing it loaded nothing more
  expect(second.loads).toEqual([second.source]);
  expect(second.moved).toBeGreaterThan(0.2);
}, 240_000);
