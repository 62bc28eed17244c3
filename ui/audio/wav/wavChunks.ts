// Reading RIFF/WAVE files chunk by chunk, so that the samples are found by
// the file's own structure and never by searching its bytes.

export interface WavFormat {
  audioFormat: number;
  numChannels: number;
  sampleRate: number;
  bitsPerSample: number;
}

export interface WavHeader extends WavFormat {
  dataOffset: number;
  dataSize: number;
}

export interface DataChunk {
  offset: number;
  // As declared: it may run past the end of the file.
  length: number;
}

export interface RiffLayout {
  format: WavFormat | null;
  // The last whole "data" chunk.
  data: DataChunk | null;
  // A "data" chunk whose body runs past the end of the file, which ends the walk.
  cutData: DataChunk | null;
  // `bytes` ended before the walk reached the end of the file.
  headsMissing: boolean;
}

// Enough for the head of any file we write; a file whose chunk heads reach
// further is read further.
const HEAD_BYTES = 64 * 1024;

const ascii = (bytes: Uint8Array, offset: number) => String.fromCharCode(...bytes.subarray(offset, offset + 4));

export function isRiffWave(bytes: Uint8Array, size = bytes.length): boolean {
  return size >= 44 && bytes.length >= 12 && ascii(bytes, 0) === 'RIFF' && ascii(bytes, 8) === 'WAVE';
}

// Walks the chunks of a file of `size` bytes that begins with `bytes`. A
// chunk whose body would pass the end of the file ends the walk.
export function riffLayout(bytes: Uint8Array, size = bytes.length): RiffLayout {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const layout: RiffLayout = { format: null, data: null, cutData: null, headsMissing: false };
  for (let offset = 12; offset + 8 <= size;) {
    if (offset + 8 > bytes.length) {
      layout.headsMissing = true;
      break;
    }
    const id = ascii(bytes, offset);
    const body = offset + 8;
    const length = view.getUint32(offset + 4, true);
    if (body + length > size) {
      if (id === 'data') layout.cutData = { offset: body, length };
      break;
    }
    if (id === 'data') layout.data = { offset: body, length };
    if (id === 'fmt ' && length >= 16) {
      if (body + 16 > bytes.length) {
        layout.headsMissing = true;
        break;
      }
      layout.format = {
        audioFormat: view.getUint16(body, true),
        numChannels: view.getUint16(body + 2, true),
        sampleRate: view.getUint32(body + 4, true),
        bitsPerSample: view.getUint16(body + 14, true),
      };
    }
    offset = body + length + (length % 2);
  }
  return layout;
}

// The start of a file, as far as its chunk heads go: the samples of an hour
// or more are never read to find them.
export async function readWavHead(blob: Blob): Promise<Uint8Array> {
  for (let size = HEAD_BYTES; ; size *= 8) {
    const head = new Uint8Array(await blob.slice(0, size).arrayBuffer());
    if (head.length >= blob.size || !isRiffWave(head, blob.size) || !riffLayout(head, blob.size).headsMissing)
      return head;
  }
}

// The description of a file of `size` bytes that begins with `bytes`; it
// counts only when every one of its six values is set.
export function parseWavHeader(bytes: Uint8Array, size = bytes.length): WavHeader | null {
  if (!isRiffWave(bytes, size)) return null;
  const { format, data, headsMissing } = riffLayout(bytes, size);
  if (headsMissing) return null;
  if (!format || !data) return null;
  const header = { ...format, dataOffset: data.offset, dataSize: data.length };
  return Object.values(header).every((value) => value !== 0) ? header : null;
}
