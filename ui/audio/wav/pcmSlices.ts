// 16-bit samples of a blob read one slice at a time, so that hours of audio
// are never held, nor copied, whole.

// The samples of `blob` in slices of `framesPerSlice` frames of `channels`
// samples each (the last one shorter); a trailing partial frame is left out.
export async function* readPcmSlices(blob: Blob, channels: number, framesPerSlice: number): AsyncGenerator<Int16Array<ArrayBuffer>> {
  const frameBytes = 2 * channels;
  const end = blob.size - (blob.size % frameBytes);
  for (let at = 0; at < end; at += framesPerSlice * frameBytes) {
    // The samples are little-endian, as is every machine the page runs on.
    yield new Int16Array(await blob.slice(at, Math.min(end, at + framesPerSlice * frameBytes)).arrayBuffer());
  }
}
