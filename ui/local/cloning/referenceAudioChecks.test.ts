import { describe, expect, test } from 'vitest';

import {
  MAX_REFERENCE_AUDIO_BYTES,
  ReferenceAudioError,
  analyzeReferenceAudio,
  validateReferenceAudioFile,
} from './referenceAudioChecks';

const EMPTY = 'O arquivo de áudio está vazio.';
const TOO_BIG = 'O áudio deve ter no máximo 20 MB.';
const FORMAT = 'Formato não suportado. Use WAV, MP3, OGG, WebM, M4A, AAC ou FLAC.';
const NOT_AUDIO = 'O arquivo selecionado não foi reconhecido como áudio.';
const SHORT = 'Grave ou envie pelo menos 3 segundos de voz.';
const LONG = 'Use uma amostra de no máximo 10 segundos.';
const NO_VOICE = 'Não foi possível detectar voz suficiente. Grave mais perto do microfone e sem silêncio longo.';
const DISTORTED = 'O áudio está distorcido. Afaste-se um pouco do microfone e grave novamente.';

describe('validateReferenceAudioFile', () => {
  test.each([
    ['voz.wav', 1, '', null],
    ['VOZ.MP3', 1, 'audio/mpeg', null],
    ['entrevista.final.ogg', 1, 'application/ogg', null],
    ['a.webm', 1, 'audio/webm;codecs=opus', null],
    ['a.m4a', 1, 'audio/x-m4a', null],
    ['a.aac', 1, 'audio/aac', null],
    ['a.FLAC', 1, 'audio/flac', null],
    ['a.wav', MAX_REFERENCE_AUDIO_BYTES, 'audio/wav', null],
    // a name without a dot is its own extension
    ['wav', 1, '', null],
    ['voz', 1, '', FORMAT],
    ['a.wav.txt', 1, 'audio/wav', FORMAT],
    ['a.mp4', 1, 'video/mp4', FORMAT],
    ['a.', 1, '', FORMAT],
    ['a.webm', 1, 'video/webm', NOT_AUDIO],
    ['a.ogg', 1, 'application/octet-stream', NOT_AUDIO],
    ['a.wav', 0, 'audio/wav', EMPTY],
    ['a.wav', -1, 'audio/wav', EMPTY],
    ['a.wav', MAX_REFERENCE_AUDIO_BYTES + 1, 'audio/wav', TOO_BIG],
    // the first failed check wins
    ['a.txt', 0, 'text/plain', EMPTY],
    ['a.txt', MAX_REFERENCE_AUDIO_BYTES + 1, 'text/plain', TOO_BIG],
    ['a.txt', 1, 'text/plain', FORMAT],
  ])('%s, %d bytes, type "%s" → %s', (name, size, type, expected) => {
    expect(validateReferenceAudioFile({ name, size, type })).toBe(expected);
  });
});

const RATE = 1_000;

// `frames` frames of ±amplitude, then the counts of other values put first.
function signal(frames: number, amplitude: number, first: [count: number, value: number][] = []): Float32Array {
  const samples = new Float32Array(frames);
  let at = 0;
  for (const [count, value] of first) {
    samples.fill(value, at, at + count);
    at += count;
  }
  for (let i = at; i < frames; i += 1) samples[i] = i % 2 === 0 ? amplitude : -amplitude;
  return samples;
}

function refusal(run: () => unknown): string | null {
  try {
    run();
    return null;
  } catch (error) {
    expect(error).toBeInstanceOf(ReferenceAudioError);
    return (error as Error).message;
  }
}

describe('analyzeReferenceAudio', () => {
  test.each([
    ['2.999 s', signal(2_999, 0.2), SHORT],
    ['3 s', signal(3_000, 0.2), null],
    ['10.4 s', signal(10_400, 0.2), null],
    ['10.5 s', signal(10_500, 0.2), null],
    ['10.501 s', signal(10_501, 0.2), LONG],
    ['rms 0.0039', signal(5_000, 0.0039), NO_VOICE],
    ['rms 0.004', signal(5_000, 0.004), null],
    ['98 % silent', signal(10_000, 0.5, [[9_800, 0]]), null],
    ['98.01 % silent', signal(10_000, 0.5, [[9_801, 0]]), NO_VOICE],
    // 99 % near zero is refused although its rms is well above 0.004
    ['99 % silent, loud rest', signal(10_000, 0.9, [[9_900, 0.0009]]), NO_VOICE],
    ['2 % clipped', signal(10_000, 0.2, [[200, 1]]), null],
    ['2.01 % clipped', signal(10_000, 0.2, [[201, -1]]), DISTORTED],
    ['3 % clipped', signal(10_000, 0.2, [[300, 0.9995]]), DISTORTED],
    // the first failed check wins
    ['short and silent', signal(1_000, 0), SHORT],
    ['long and silent', signal(12_000, 0), LONG],
  ])('%s → %s', (_, samples, expected) => {
    expect(refusal(() => analyzeReferenceAudio([samples], RATE))).toBe(expected);
  });

  test.each([
    ['no frames', [new Float32Array(0)], RATE],
    ['no channels', [], RATE],
    ['a zero rate', [signal(5_000, 0.2)], 0],
    ['a negative rate', [signal(5_000, 0.2)], -48_000],
  ])('%s is an empty file', (_, channels, rate) => {
    expect(refusal(() => analyzeReferenceAudio(channels, rate))).toBe(EMPTY);
  });

  test.each([
    ['a clean sample', signal(5_000, 0.2), []],
    ['rms 0.01', signal(5_000, 0.01), ['Volume baixo']],
    ['rms 0.0151', signal(5_000, 0.0151), []],
    ['70 % silent', signal(10_000, 0.5, [[7_000, 0]]), []],
    ['71 % silent', signal(10_000, 0.5, [[7_100, 0.0005]]), ['Há muito silêncio']],
    ['0.5 % clipped', signal(10_000, 0.2, [[50, 1]]), []],
    ['1 % clipped', signal(10_000, 0.2, [[100, 1]]), ['Há picos de volume']],
    [
      'silent and peaky',
      signal(10_000, 0.01, [
        [100, 1],
        [7_200, 0],
      ]),
      ['Há muito silêncio', 'Há picos de volume'],
    ],
    ['quiet and silent', signal(10_000, 0.02, [[7_500, 0]]), ['Volume baixo', 'Há muito silêncio']],
  ])('%s warns %j', (_, samples, warnings) => {
    expect(analyzeReferenceAudio([samples], RATE).warnings).toEqual(warnings);
  });

  test('measures the mono mix at the decoded rate', () => {
    const left = signal(144_000, 0.4, [[36_000, 0]]);
    const right = new Float32Array(144_000);
    const analysis = analyzeReferenceAudio([left, right], 48_000);
    expect(analysis.durationSeconds).toBe(3);
    expect(analysis.rms).toBeCloseTo(0.2 * Math.sqrt(0.75), 6);
    expect(analysis.silenceRatio).toBe(0.25);
    expect(analysis.clippingRatio).toBe(0);
  });

  test('a stereo file with one silent side counts at half its level', () => {
    const left = signal(5_000, 1);
    const quiet = analyzeReferenceAudio([left, new Float32Array(5_000)], RATE);
    expect(quiet.clippingRatio).toBe(0);
    expect(quiet.rms).toBeCloseTo(0.5, 6);
    expect(refusal(() => analyzeReferenceAudio([left], RATE))).toBe(DISTORTED);
  });
});
