import { yieldToPage } from '../lib/yieldToPage';
import { loadMp3Encoder, type Mp3Encoder } from './mp3EncoderLoader';
import { pipelineCancellationError, throwIfPipelineCancelled } from './pipelineCancellation';
import { parseWavHeader, type WavHeader } from './wavChunks';

const KBPS = 128;
const FRAMES_PER_CALL = 1152;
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

// Encoder output, copied out of the encoder's own buffer into large pieces.
class Mp3Output {
  readonly pieces: Uint8Array<ArrayBuffer>[] = [];
  private current = new Uint8Array(1 << 20);
  private used = 0;

  add(bytes: Int8Array | Uint8Array) {
    if (bytes.length === 0) return;
    if (this.used + bytes.length > this.current.length) this.seal(bytes.length);
    this.current.set(bytes, this.used);
    this.used += bytes.length;
  }

  blob(): Blob | null {
    if (this.used > 0) this.pieces.push(this.current.subarray(0, this.used));
    this.used = 0;
    return this.pieces.length > 0 ? new Blob(this.pieces, { type: 'audio/mpeg' }) : null;
  }

  private seal(next: number) {
    if (this.used > 0) this.pieces.push(this.current.subarray(0, this.used));
    this.current = new Uint8Array(Math.max(1 << 20, next));
    this.used = 0;
  }
}

// Feeds blocks of frames to the encoder in slices that yield to the page, so
// that an hour of audio never holds the window.
async function encode(encoder: Mp3Encoder, samples: Int16Array, channels: number, output: Mp3Output, options: Mp3ConversionOptions) {
  const frames = Math.floor(samples.length / channels);
  const left = new Int16Array(FRAMES_PER_CALL);
  const right = new Int16Array(FRAMES_PER_CALL);
  for (let frame = 0; frame < frames; ) {
    const sliceEnd = performance.now() + SLICE_MS;
    do {
      const count = Math.min(FRAMES_PER_CALL, frames - frame);
      if (channels === 1) {
        output.add(encoder.encodeBuffer(samples.subarray(frame, frame + count)));
      } else {
        for (let i = 0; i < count; i += 1) {
          left[i] = samples[2 * (frame + i)];
          right[i] = samples[2 * (frame + i) + 1];
        }
        output.add(encoder.encodeBuffer(left.subarray(0, count), right.subarray(0, count)));
      }
      frame += count;
    } while (frame < frames && performance.now() < sliceEnd);
    options.onProgress?.(frame / frames);
    if (frame < frames) {
      await yieldToPage();
      throwIfPipelineCancelled(options.signal);
    }
  }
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
    const { Mp3Encoder } = await loadMp3Encoder();
    throwIfPipelineCancelled(signal);
    const encoder = new Mp3Encoder(header.numChannels, header.sampleRate, KBPS);
    const output = new Mp3Output();
    await encode(encoder, samples, header.numChannels, output, options);
    output.add(encoder.flush());
    return output.blob() ?? keepWav('o codificador não produziu nada');
  } catch (error) {
    if (signal?.aborted) throw pipelineCancellationError();
    return keepWav(error);
  }
}
