import { resamplePcm16 } from './resampleLinear';
import { wavHeader } from './wavFile';
import { isRiffWave, readWavHead, riffLayout, type WavFormat } from './wavChunks';

// A first part without a WAV head is Gemini's raw speech: 16-bit mono PCM at this rate.
const RAW_PCM_RATE = 24000;

interface WavPart {
  // Whole 16-bit samples only: an odd byte would shift every later part.
  samples: Blob;
  format: WavFormat | null;
}

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());

async function wavPart(blob: Blob): Promise<WavPart> {
  const head = await readWavHead(blob);
  if (!isRiffWave(head, blob.size)) return { samples: blob.slice(0, blob.size - (blob.size % 2)), format: null };
  const layout = riffLayout(head, blob.size);
  const data = layout.cutData ?? layout.data;
  if (!data) return { samples: new Blob([]), format: layout.format };
  const length = Math.min(data.length, blob.size - data.offset);
  return { samples: blob.slice(data.offset, data.offset + length - (length % 2)), format: layout.format };
}

// The sample bytes of one WAV file, or the whole blob when it has no WAV head.
export async function extractWavData(blob: Blob): Promise<Uint8Array> {
  return bytesOf((await wavPart(blob)).samples);
}

const isPcm16Mono = (format: WavFormat | null): format is WavFormat =>
  format !== null &&
  format.audioFormat === 1 &&
  format.bitsPerSample === 16 &&
  format.numChannels === 1 &&
  format.sampleRate > 0;

async function resampledPcm16(samples: Blob, fromRate: number, toRate: number): Promise<Uint8Array<ArrayBuffer>> {
  const { buffer, byteOffset, byteLength } = resamplePcm16(
    new Int16Array(await samples.arrayBuffer()),
    fromRate,
    toRate,
  );
  return new Uint8Array(buffer, byteOffset, byteLength);
}

// One mono 16-bit WAV of the parts in order, at the rate of the first part.
// The output refers to the parts' samples instead of copying them, so a
// merge of an hour of segments costs little more than its head.
export async function mergeWavBlobs(blobs: readonly Blob[]): Promise<Blob> {
  if (blobs.length === 1) return blobs[0];
  const parts = await Promise.all(blobs.map(wavPart));
  const rate = parts[0].format?.sampleRate || RAW_PCM_RATE;
  const pieces = await Promise.all(
    parts.map(({ samples, format }) =>
      isPcm16Mono(format) && format.sampleRate !== rate && samples.size > 0
        ? resampledPcm16(samples, format.sampleRate, rate)
        : samples,
    ),
  );
  const dataLength = pieces.reduce((sum, piece) => sum + (piece instanceof Blob ? piece.size : piece.byteLength), 0);
  return new Blob([wavHeader(dataLength, rate, 1), ...pieces], { type: 'audio/wav' });
}
