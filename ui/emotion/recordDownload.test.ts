import { describe, expect, test } from 'vitest';

import { emotion2AudioFileName, recordFileName } from './recordDownload';

describe('recordFileName', () => {
  test.each([
    ['Kore', 'emotiontts-Kore-1700000000000.wav'],
    ['../../etc/passwd', 'emotiontts-etc_passwd-1700000000000.wav'],
    ['Voz anterior', 'emotiontts-Voz_anterior-1700000000000.wav'],
    ['André/"x"', 'emotiontts-Andre_x-1700000000000.wav'],
    ['   ', 'emotiontts-voz-1700000000000.wav'],
  ])('%j', (voice, name) => {
    expect(recordFileName(voice, 1_700_000_000_000, 'wav')).toBe(name);
  });
});

describe('emotion2AudioFileName', () => {
  test.each([
    ['voice_abc-1', '1800000000000-0a1b2c', 'mp3', 'emotion-tts-2-voice_abc-1-1800000000000-0a1b2c.mp3'],
    ['..', '../../x', 'wav', 'emotion-tts-2-voz-x.wav'],
    ['C:\\con', 'a\u0000b', 'wav', 'emotion-tts-2-C_con-a_b.wav'],
    [`v${'x'.repeat(199)}`, '.hidden', 'wav', `emotion-tts-2-v${'x'.repeat(59)}-hidden.wav`],
  ] as const)('%j and %j', (voice, id, format, name) => {
    expect(emotion2AudioFileName(voice, id, format)).toBe(name);
  });
});
