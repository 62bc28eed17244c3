import { describe, expect, test } from 'vitest';

import { formatPlaybackTime } from '../../audio/player/playbackTime';
import { emotion2AudioFileName, recordFileName } from '../recordDownload';
import { IDLE_SPECTRUM_BARS, spectrumBars } from './useHistoryPlayer';

describe('formatPlaybackTime', () => {
  test.each([
    [0, '0:00'],
    [65, '1:05'],
    [3661, '1:01:01'],
    [59.99, '0:59'],
    [-3, '0:00'],
    [undefined, '--:--'],
    [Number.NaN, '--:--'],
    [Number.POSITIVE_INFINITY, '--:--'],
  ])('%s → %s', (seconds, shown) => {
    expect(formatPlaybackTime(seconds)).toBe(shown);
  });
});

describe('spectrumBars', () => {
  test('eighteen means of seven values each, scaled into 4..24; the top two values are never read', () => {
    const values = new Uint8Array(128);
    values.fill(255, 0, 7);
    values.fill(51, 7, 14);
    values.fill(255, 126);
    const bars = spectrumBars(values);
    expect(bars).toHaveLength(18);
    expect(bars[0]).toBe(24);
    expect(bars[1]).toBeCloseTo(4.8);
    expect(bars[2]).toBe(4);
    expect(bars.slice(3)).toEqual(Array(15).fill(4));
    expect(IDLE_SPECTRUM_BARS).toEqual(Array(18).fill(8));
  });
});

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
