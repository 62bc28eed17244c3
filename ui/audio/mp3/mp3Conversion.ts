import { yieldToPage } from './yieldToPage';
import { loadMp3Encoder } from './mp3EncoderLoader';
import { BlockFeeder, FRAMES_PER_READ, KBPS, Mp3Output } from './mp3Encoding';
import { encodeMp3InWorkers, type Mp3Source } from './mp3Workers';
import { pipelineCancellationError, throwIfPipelineCancelled } from '../../lib/pipelineCancellation';
import { readPcmSlices } from '../wav/pcmSlices';
import { parseWavHeader, readWavHead, type WavHeader } from '../wav/wavChunks';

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

// Input too short for workers, or where they cannot run: the samples read
// a slice at a time and fed to the encoder in turns that yield to the page,
// so that even an hour of audio never holds the window.
async function encodeOnPage(source: Mp3Source, options: Mp3ConversionOptions): Promise<Mp3Output> {
  const { Mp3Encoder } = await loadMp3Encoder();
  throwIfPipelineCancelled(options.signal);
  const { channels, frames } = source;
  const output = new Mp3Output();
  const feeder = new BlockFeeder(new Mp3Encoder(channels, source.sampleRate, KBPS), channels, output);
  let fed = 0;
  for await (const slice of readPcmSlices(source.samples, channels, FRAMES_PER_READ)) {
    for (let frame = 0; frame < feeder.frames(slice);) {
      if (fed + frame > 0) {
        await yieldToPage();
        throwIfPipelineCancelled(options.signal);
      }
      const turnEnd = performance.now() + SLICE_MS;
      do frame = feeder.feed(slice, frame);
      while (frame < feeder.frames(slice) && performance.now() < turnEnd);
      options.onProgress?.((fed + frame) / frames);
    }
    fed += feeder.frames(slice);
  }
  feeder.finish();
  return output;
}

// An MP3 of the WAV at 128 kbit/s, or the WAV itself whenever it cannot be
// converted; the reason goes to the console only. Only a cancellation
// rejects, with the pipeline's cancellation error. Only the file's head is
// read here: the samples go to the workers, or to the page, a slice at a time.
export async function convertWavToMp3(wav: Blob, options: Mp3ConversionOptions = {}): Promise<Blob> {
  const { signal } = options;
  const keepWav = (reason: unknown) => {
    console.warn('Conversão para MP3 não feita; o WAV fica como está:', reason);
    return wav;
  };
  try {
    throwIfPipelineCancelled(signal);
    const header = parseWavHeader(await readWavHead(wav), wav.size);
    const reason = unsupported(header);
    if (reason || !header) return keepWav(reason);
    const { dataOffset, numChannels: channels, sampleRate } = header;
    const frames = Math.floor(Math.floor(header.dataSize / 2) / channels);
    const source = { samples: wav.slice(dataOffset, dataOffset + frames * channels * 2), frames, channels, sampleRate };
    const pieces = await encodeMp3InWorkers(source, options);
    if (pieces) return new Blob(pieces, { type: 'audio/mpeg' });
    const output = await encodeOnPage(source, options);
    return output.size > 0 ? output.blob('audio/mpeg') : keepWav('o codificador não produziu nada');
  } catch (error) {
    if (signal?.aborted) throw pipelineCancellationError();
    return keepWav(error);
  }
}
