import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { filterPackagedVoices, savedVoicePreview, voiceGender, voicePreviewUrl } from './voices';

describe('voiceGender', () => {
  test.each([
    ['Ana Clara', 'F'],
    ['Sofia', 'F'],
    ['Xana Lopes da Silva', 'F'],
    ['ana', 'M'],
    ['Letícia', 'M'],
    ['Anabela', 'M'],
    [' Ana', 'M'],
    ['Bruno', 'M'],
    ['', 'M'],
  ])('%o is %s', (name, gender) => {
    expect(voiceGender(name)).toBe(gender);
  });
});

describe('the voice filter', () => {
  const voices = ['Ana Clara', 'Bruno', 'Helena', 'ana', 'Rafael Souza', 'Sofia'];

  test.each([
    ['todos', voices],
    ['F', ['Ana Clara', 'Helena', 'Sofia']],
    ['M', ['Bruno', 'ana', 'Rafael Souza']],
  ] as const)('%s shows %o, in the backend’s order', (filter, shown) => {
    expect(filterPackagedVoices(voices, filter)).toEqual(shown);
  });
});

describe('preview addresses', () => {
  beforeEach(() => {
    window.__MORVANE_BACKEND_URL__ = 'http://127.0.0.1:8123';
  });
  afterEach(() => {
    delete window.__MORVANE_BACKEND_URL__;
  });

  test.each([
    ['a packaged voice at pitch 0', 'Ana Clara.wav', 0, 'http://127.0.0.1:8123/voice-previews/Ana%20Clara.wav'],
    [
      'a packaged voice at pitch +2',
      'Ana Clara.wav',
      2,
      'http://127.0.0.1:8123/pitch-preview?file=Ana%20Clara.wav&pitch_shift=2',
    ],
    [
      'a packaged voice at pitch -1.5',
      'Bruno.wav',
      -1.5,
      'http://127.0.0.1:8123/pitch-preview?file=Bruno.wav&pitch_shift=-1.5',
    ],
    ['a saved voice at pitch +2', 'Narrador-MV.wav', 2, 'http://127.0.0.1:8123/user-voice-previews/Narrador-MV.wav'],
    [
      'a name that must be encoded',
      'a/../b&c=d#.wav',
      0,
      'http://127.0.0.1:8123/voice-previews/a%2F..%2Fb%26c%3Dd%23.wav',
    ],
  ])('%s', (_, file, pitch, url) => {
    expect(voicePreviewUrl(file, pitch)).toBe(url);
  });

  test('a saved card plays its preview file under the name without its first ".wav"', () => {
    expect(savedVoicePreview('Voz.wav-MV.wav')).toEqual({ id: 'Voz-MV.wav', file: 'Voz.wav-MV.wav' });
  });
});
