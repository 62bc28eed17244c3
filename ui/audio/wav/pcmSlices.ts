// 16-bit samples of a blob read one slice at a time, so that hours of audio
// are never held, nor copied, whole.

// The samples of `blob` in slices of `framesPerSlice` frames of `channels`
// samples each (the last one shorter); a trailing partial frame is left out.
// A slice is valid until the next one is asked for: its memory is given
// back then, since the window's engine does not count what a read holds
// towards its collections, and eight hours of read slices piled up to
// gigabytes that the system's memory pressure then stalled the page over.
export async function* readPcmSlices(
  blob: Blob,
  channels: number,
  framesPerSlice: number,
): AsyncGenerator<Int16Array<ArrayBuffer>> {
  const frameBytes = 2 * channels;
  const end = blob.size - (blob.size % frameBytes);
  for (let at = 0; at < end; at += framesPerSlice * frameBytes) {
    // The samples are little-endian, as is every machine the page runs on.
    const slice = await blob.slice(at, Math.min(end, at + framesPerSlice * frameBytes)).arrayBuffer();
    yield new Int16Array(slice);
    slice.transfer?.(0);
  }
}
