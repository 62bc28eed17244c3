import { yieldToPage } from '../../lib/yieldToPage';
import { loadMp3Encoder } from './mp3EncoderLoader';
import { BlockFeeder, KBPS, Mp3Output } from './mp3Encoding';
import { encodeMp3InWorkers } from './mp3Workers';
import { pipelineCancellationError, throwIfPipelineCancelled } from '../../lib/pipelineCancellation';
import { parseWavHeader, type WavHeader } from '../wav/wavChunks';

// Work between two yields: short enough that the page paints on time.
const SLICE_MS = 10;

export interface Mp3ConversionOptions {
  signal?: AbortSignal;
  // The share of the samples encoded so far, from 0 to 1.
  onProgress?: (done: number) => void;
}

function unsupported(header: WavHeader | null): string | null {
  if (!header) return 'o arquivo não é um WAV legível';
  if (header.audioFormat !== 1 || header.bitsPerSample !== 16) return 'o WAV não é PCM de 16 bits';
  if (header.numChannels !== 1 && header.numChannels !== 2) return 'o WAV tem mais de dois canais';
  return null;
}

// Where workers cannot run: blocks of frames fed to the encoder in slices
// that yield to the page, so that an hour of audio never holds the window.
async function encode(feeder: BlockFeeder, options: Mp3ConversionOptions) {
  const { frames } = feeder;
  for (let frame = 0; frame < frames; ) {
    const sliceEnd = performance.now() + SLICE_MS;
    do frame = feeder.feed(frame);
    while (frame < frames && performance.now() < sliceEnd);
    options.onProgress?.(frame / frames);
    if (frame < frames) {
      await yieldToPage();
      throwIfPipelineCancelled(options.signal);
    }
  }
  feeder.finish();
}

// An MP3 of the WAV at 128 kbit/s, or the WAV itself whenever it cannot be
// converted; the reason goes to the console only. Only a cancellation
// rejects, with the pipeline's cancellation error.
export async function convertWavToMp3(wav: Blob, options: Mp3ConversionOptions = {}): Promise<Blob> {
  const { signal } = options;
  const keepWav = (reason: unknown) => {
    console.warn('Conversão para MP3 não feita; o WAV fica como está:', reason);
    return wav;
  };
  try {
    throwIfPipelineCancelled(signal);
    const bytes = new Uint8Array(await wav.arrayBuffer());
    const header = parseWavHeader(bytes);
    const reason = unsupported(header);
    if (reason || !header) return keepWav(reason);
    // The samples are little-endian, as is every machine the page runs on.
    const samples = new Int16Array(bytes.buffer, header.dataOffset, Math.floor(header.dataSize / 2));
    const { dataOffset, numChannels: channels, sampleRate } = header;
    const pieces = await encodeMp3InWorkers({ wav, dataOffset, frames: Math.floor(samples.length / channels), channels, sampleRate }, options);
    if (pieces) return new Blob(pieces, { type: 'audio/mpeg' });
    const { Mp3Encoder } = await loadMp3Encoder();
    throwIfPipelineCancelled(signal);
    const encoder = new Mp3Encoder(header.numChannels, header.sampleRate, KBPS);
    const output = new Mp3Output();
    await encode(new BlockFeeder(encoder, samples, header.numChannels, output), options);
    return output.size > 0 ? new Blob(output.takePieces(), { type: 'audio/mpeg' }) : keepWav('o codificador não produziu nada');
  } catch (error) {
    if (signal?.aborted) throw pipelineCancellationError();
    return keepWav(error);
  }
}
