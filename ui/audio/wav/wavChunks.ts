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

const ascii = (bytes: Uint8Array, offset: number) => String.fromCharCode(...bytes.subarray(offset, offset + 4));

export function isRiffWave(bytes: Uint8Array, size = bytes.length): boolean {
  return size >= 44 && bytes.length >= 12 && ascii(bytes, 0) === 'RIFF' && ascii(bytes, 8) === 'WAVE';
}

// Walks the chunks of a file of `size` bytes that begins with `bytes`. A
// chunk whose body would pass the end of the file ends the walk.
export function riffLayout(bytes: Uint8Array, size = bytes.length): RiffLayout {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const layout: RiffLayout = { format: null, data: null, cutData: null, headsMissing: false };
  for (let offset = 12; offset + 8 <= size; ) {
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

// The description counts only when every one of its six values is set.
export function parseWavHeader(bytes: Uint8Array): WavHeader | null {
  if (!isRiffWave(bytes)) return null;
  const { format, data } = riffLayout(bytes);
  if (!format || !data) return null;
  const header = { ...format, dataOffset: data.offset, dataSize: data.length };
  return Object.values(header).every((value) => value !== 0) ? header : null;
}
