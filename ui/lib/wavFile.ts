// 16-bit PCM WAV files: a 44-byte head before the samples.

const text = (view: DataView, offset: number, value: string) => {
  for (let i = 0; i < value.length; i += 1) view.setUint8(offset + i, value.charCodeAt(i));
};

export function wavHeader(dataLength: number, sampleRate: number, channels: number): Uint8Array<ArrayBuffer> {
  const view = new DataView(new ArrayBuffer(44));
  text(view, 0, 'RIFF');
  view.setUint32(4, 36 + dataLength, true);
  text(view, 8, 'WAVE');
  text(view, 12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  text(view, 36, 'data');
  view.setUint32(40, dataLength, true);
  return new Uint8Array(view.buffer);
}

// The bytes are taken as they are; data of odd length gets no pad byte.
export function writeWavFromPcm(bytes: Uint8Array, sampleRate: number, channels: number): Blob {
  return new Blob([wavHeader(bytes.byteLength, sampleRate, channels), bytes as Uint8Array<ArrayBuffer>], { type: 'audio/wav' });
}
