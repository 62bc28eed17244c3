// @vitest-environment node
import { unzipSync } from 'fflate';
import { describe, expect, test } from 'vitest';

import { pcm16ToWav } from './batchAudioGenerator';
import {
  encodeResultAudio,
  resultFileName,
  segmentsOf,
  zipEntryNames,
  zipResults,
  type BatchResult,
} from './batchResults';

describe('names', () => {
  test.each([
    ['cap1.txt', 'mp3', 'cap1.mp3'],
    ['a.b.txt', 'wav', 'a.b.wav'],
    ['sem-extensao', 'wav', 'sem-extensao.wav'],
    ['pasta.v2/roteiro', 'mp3', 'pasta.v2/roteiro.mp3'],
    ['ROTEIRO.TXT', 'wav', 'ROTEIRO.wav'],
  ] as const)('%s as %s is %s', (script, format, name) => expect(resultFileName(script, format)).toBe(name));

  test('equal names in one archive get a copy number; case counts as equal', () => {
    expect(zipEntryNames(['a.wav', 'b.mp3', 'a.wav', 'A.wav', 'sem'])).toEqual([
      'a.wav',
      'b.mp3',
      'a (2).wav',
      'A (3).wav',
      'sem',
    ]);
  });

  const long = 'ç'.repeat(200);
  test.each<[string, string]>([
    ['..\\..\\evil.wav', 'evil.wav'],
    ['../../etc/evil.mp3', 'evil.mp3'],
    ['..', 'audio'],
    ['.wav', 'audio.wav'],
    ['.bashrc.wav', 'bashrc.wav'],
    ['  . oculto.wav', 'oculto.wav'],
    ['C:\\Users\\x\\cap.wav', 'cap.wav'],
    ['a\u0000b\u001b[31m\u007f.wav', 'ab[31m.wav'],
    ['voz\u202Evaw.exe\u202C.wav', 'vozvaw.exe.wav'],
    ['linha\nnova.wav', 'linhanova.wav'],
    [`${long}.wav`, `${'ç'.repeat(125)}.wav`],
    ['capítulo 1.wav', 'capítulo 1.wav'],
  ])('the entry of %j is the plain file name %j', (name, entry) => {
    expect(zipEntryNames([name])).toEqual([entry]);
  });

  // names that Windows refuses, or reads as a device or another path
  test.each<[string, string]>([
    ['C:evil.wav', 'C_evil.wav'],
    ['a:b*c?d"e<f>g|h.wav', 'a_b_c_d_e_f_g_h.wav'],
    ['CON.wav', '_.wav'],
    ['nul.wav', '_.wav'],
    ['Aux.tar.mp3', '_.tar.mp3'],
    ['prn', '_'],
    ['com1.wav', '_.wav'],
    ['LPT9.wav', '_.wav'],
    ['COM¹.wav', '_.wav'],
    ['con .wav', '_.wav'],
    ['CONSOLE.wav', 'CONSOLE.wav'],
    ['com10.wav', 'com10.wav'],
    ['LPT.wav', 'LPT.wav'],
    ['a.con.wav', 'a.con.wav'],
    ['fim.', 'fim_'],
    ['fim. . .', 'fim_'],
    ['fim..wav', 'fim..wav'],
  ])('Windows: the entry of %j is %j', (name, entry) => {
    expect(zipEntryNames([name])).toEqual([entry]);
  });

  test('names that Windows refuses and that end alike are numbered as repeats', () => {
    expect(zipEntryNames(['CON.wav', 'nul.wav', 'a?b.wav', 'a*b.wav', '_.wav'])).toEqual([
      '_.wav',
      '_ (2).wav',
      'a_b.wav',
      'a_b (2).wav',
      '_ (3).wav',
    ]);
  });

  test('plain names stay unique and within 255 bytes when they repeat', () => {
    const names = zipEntryNames(['../a.wav', 'a.wav', '..\\a.wav', `${long}.wav`, `x/${long}.wav`]);
    expect(names).toEqual(['a.wav', 'a (2).wav', 'a (3).wav', `${'ç'.repeat(125)}.wav`, `${'ç'.repeat(123)} (2).wav`]);
    for (const name of names) expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(255);
  });
});

describe('audio of a result', () => {
  const samples = Int16Array.from({ length: 2400 }, (_, i) => (i % 50) * 300);

  test.each<{
    name: string;
    input: string;
    convert: (wav: Blob) => Promise<Blob>;
    fileName: string;
    type: string;
    failed: boolean;
  }>([
    {
      name: 'a WAV name stays WAV',
      input: 'cap.wav',
      convert: async () => expect.unreachable(),
      fileName: 'cap.wav',
      type: 'audio/wav',
      failed: false,
    },
    {
      name: 'an MP3 name gets the MP3',
      input: 'cap.MP3',
      convert: async () => new Blob([new Uint8Array([0xff, 0xf3])], { type: 'audio/mpeg' }),
      fileName: 'cap.MP3',
      type: 'audio/mpeg',
      failed: false,
    },
    {
      name: 'a failed conversion keeps the WAV under a .wav name',
      input: 'cap.mp3',
      convert: async (wav) => wav,
      fileName: 'cap.wav',
      type: 'audio/wav',
      failed: true,
    },
  ])('$name', async ({ input, convert, fileName, type, failed }) => {
    const encoded = await encodeResultAudio(samples, input, undefined, convert);
    expect([encoded.fileName, encoded.blob.type, encoded.mp3Failed]).toEqual([fileName, type, failed]);
  });

  test('the archive holds every result under its own name, byte for byte', async () => {
    const wav = pcm16ToWav(samples);
    const result = (fileName: string, audioBlob: Blob): BatchResult => ({
      fileName,
      audioBlob,
      duration: 0.1,
      voice: 'Kore',
      model: 'm',
      emotionPrompt: '',
      segments: segmentsOf([{ text: 'a', audioData: samples, duration: 0.1 }]),
    });
    const mp3 = new Blob([new Uint8Array([0xff, 0xf3, 1, 2, 3])], { type: 'audio/mpeg' });
    const archive = await zipResults([result('um.wav', wav), result('dois.mp3', mp3), result('um.wav', wav)]);
    expect(archive.type).toBe('application/zip');
    const entries = unzipSync(new Uint8Array(await archive.arrayBuffer()));
    expect(Object.keys(entries)).toEqual(['um.wav', 'dois.mp3', 'um (2).wav']);
    expect(Buffer.from(entries['um (2).wav']).equals(Buffer.from(await wav.arrayBuffer()))).toBe(true);
    expect(Array.from(entries['dois.mp3'])).toEqual([0xff, 0xf3, 1, 2, 3]);
  });
});
