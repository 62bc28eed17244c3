// The webview's decoder is stood in for here; real files are decoded by the
// browser tests.
import { afterEach, describe, expect, test, vi } from 'vitest';

import { prepareReferenceAudio } from './prepareReferenceAudio';
import { ReferenceAudioError } from './referenceAudioChecks';

interface Decoded {
  channels: Float32Array[];
  rate: number;
}

const contexts: { closed: number; decoded: ArrayBuffer[] }[] = [];

function installContext(decode: (bytes: ArrayBuffer) => Decoded, close: () => Promise<void> = async () => {}) {
  class FakeContext {
    record = { closed: 0, decoded: [] as ArrayBuffer[] };
    constructor() {
      contexts.push(this.record);
    }
    async decodeAudioData(bytes: ArrayBuffer) {
      this.record.decoded.push(bytes);
      const { channels, rate } = decode(bytes);
      return { numberOfChannels: channels.length, sampleRate: rate, getChannelData: (i: number) => channels[i] };
    }
    close() {
      this.record.closed += 1;
      return close();
    }
  }
  vi.stubGlobal('AudioContext', FakeContext);
}

const tone = (frames: number) => Float32Array.from({ length: frames }, (_, i) => 0.3 * Math.sin(i / 7));
const audioFile = (name: string, type = 'audio/wav') => new File([new Uint8Array([1, 2, 3])], name, { type });

afterEach(() => {
  vi.unstubAllGlobals();
  contexts.length = 0;
});

async function wavOf(file: File) {
  const view = new DataView(await file.arrayBuffer());
  return { rate: view.getUint32(24, true), channels: view.getUint16(22, true), samples: view.getUint32(40, true) / 2 };
}

describe('prepareReferenceAudio', () => {
  test.each([
    ['entrevista.final.ogg', 'entrevista.final.wav'],
    ['.wav', 'referencia.wav'],
    ['VOZ.MP3', 'VOZ.wav'],
    ['minha-voz.webm', 'minha-voz.wav'],
  ])('%s becomes %s', async (name, expected) => {
    installContext(() => ({ channels: [tone(144_000)], rate: 48_000 }));
    const prepared = await prepareReferenceAudio(audioFile(name, ''));
    expect(prepared.file.name).toBe(expected);
    expect(prepared.file.type).toBe('audio/wav');
  });

  test('48 kHz stereo comes out as 24 kHz mono with the analysis of the decoded sound', async () => {
    installContext(() => ({ channels: [tone(144_000), new Float32Array(144_000)], rate: 48_000 }));
    const before = Date.now();
    const { file, analysis } = await prepareReferenceAudio(audioFile('voz.wav'));
    expect(await wavOf(file)).toEqual({ rate: 24_000, channels: 1, samples: 72_000 });
    expect(file.lastModified).toBeGreaterThanOrEqual(before);
    expect(analysis.durationSeconds).toBe(3);
    expect(analysis.warnings).toEqual([]);
    expect(contexts[0].decoded[0].byteLength).toBe(3);
    expect(contexts[0].closed).toBe(1);
  });

  test('24 kHz audio keeps every sample', async () => {
    const samples = tone(80_000);
    installContext(() => ({ channels: [samples], rate: 24_000 }));
    const { file } = await prepareReferenceAudio(audioFile('voz.flac', 'audio/flac'));
    const view = new DataView(await file.arrayBuffer());
    expect(view.getUint32(40, true)).toBe(160_000);
    expect(view.getInt16(44 + 2 * 1_000, true)).toBe(
      Math.trunc(samples[1_000] * (samples[1_000] < 0 ? 32_768 : 32_767)),
    );
  });

  test('a file that fails the checks is refused before any decoding', async () => {
    installContext(() => ({ channels: [tone(144_000)], rate: 48_000 }));
    const refused = prepareReferenceAudio(new File([], 'voz.wav'));
    await expect(refused).rejects.toBeInstanceOf(ReferenceAudioError);
    await expect(refused).rejects.toThrow('O arquivo de áudio está vazio.');
    expect(contexts).toHaveLength(0);
  });

  test('a failed check of the decoded sound stays a refusal, and the context closes', async () => {
    installContext(() => ({ channels: [tone(24_000)], rate: 24_000 }));
    const refused = prepareReferenceAudio(audioFile('voz.wav'));
    await expect(refused).rejects.toBeInstanceOf(ReferenceAudioError);
    await expect(refused).rejects.toThrow('Grave ou envie pelo menos 3 segundos de voz.');
    expect(contexts[0].closed).toBe(1);
  });

  test('decoded audio without frames is an empty file', async () => {
    installContext(() => ({ channels: [new Float32Array(0)], rate: 48_000 }));
    await expect(prepareReferenceAudio(audioFile('voz.wav'))).rejects.toThrow('O arquivo de áudio está vazio.');
  });

  test('a decoding failure becomes a plain error that keeps its cause, and a failing close is ignored', async () => {
    const cause = new DOMException('Unable to decode audio data', 'EncodingError');
    installContext(
      () => {
        throw cause;
      },
      () => Promise.reject(new Error('closed twice')),
    );
    const error = await prepareReferenceAudio(audioFile('voz.mp3', 'audio/mpeg')).catch((failure: unknown) => failure);
    expect(error).not.toBeInstanceOf(ReferenceAudioError);
    expect(error).toMatchObject({ message: 'Não foi possível ler este áudio. Tente outro arquivo.', cause });
    expect(contexts[0].closed).toBe(1);
  });

  test('without Web Audio the device cannot analyse audio', async () => {
    vi.stubGlobal('AudioContext', undefined);
    const error = await prepareReferenceAudio(audioFile('voz.wav')).catch((failure: unknown) => failure);
    expect(error).not.toBeInstanceOf(ReferenceAudioError);
    expect((error as Error).message).toBe('Este dispositivo não consegue analisar áudio localmente.');
  });
});
