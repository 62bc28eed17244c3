// The one form in which a voice reference reaches the backend: mono, 24 kHz,
// 16-bit PCM in a WAV file.

import { wavHeader } from '../../audio/wav/wavFile';

export const REFERENCE_SAMPLE_RATE = 24_000;

// The average of the channels over the first channel's length; a channel
// that ends early adds silence.
export function mixToMono(channels: readonly Float32Array[]): Float32Array {
  const frames = channels[0]?.length ?? 0;
  const mono = new Float32Array(frames);
  for (const channel of channels) {
    const count = Math.min(frames, channel.length);
    for (let i = 0; i < count; i += 1) mono[i] += channel[i] / channels.length;
  }
  return mono;
}

// Full scale is asymmetric in 16 bits: -1 reaches -32768, +1 only 32767.
export function writePcm16MonoWav(samples: Float32Array, sampleRate = REFERENCE_SAMPLE_RATE): Blob {
  const pcm = new DataView(new ArrayBuffer(samples.length * 2));
  for (let i = 0; i < samples.length; i += 1) {
    const clamped = Math.max(-1, Math.min(1, samples[i]));
    pcm.setInt16(i * 2, Math.trunc(clamped < 0 ? clamped * 32768 : clamped * 32767), true);
  }
  return new Blob([wavHeader(pcm.byteLength, sampleRate, 1), pcm.buffer], { type: 'audio/wav' });
}
