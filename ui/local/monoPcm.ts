// The one form in which a voice reference reaches the backend: mono, 24 kHz,
// 16-bit PCM in a WAV file.

import { WAV_HEADER_BYTES, writePcm16WavHeader } from '../lib/wavHeader';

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

// Linear interpolation without a low-pass filter: enough for speech that the
// backend resamples again for its own model.
export function resampleLinear(samples: Float32Array, fromRate: number, toRate: number): Float32Array {
  if (fromRate === toRate) return samples;
  const inputLength = samples.length;
  const outputLength = Math.max(1, Math.round((inputLength * toRate) / fromRate));
  const step = fromRate / toRate;
  const output = new Float32Array(outputLength);
  const at = (index: number) => (index >= 0 && index < inputLength ? samples[index] : 0);
  for (let i = 0; i < outputLength; i += 1) {
    const position = i * step;
    const i0 = Math.floor(position);
    const i1 = Math.min(i0 + 1, inputLength - 1);
    const fraction = position - i0;
    output[i] = at(i0) * (1 - fraction) + at(i1) * fraction;
  }
  return output;
}

// Full scale is asymmetric in 16 bits: -1 reaches -32768, +1 only 32767.
export function writePcm16MonoWav(samples: Float32Array, sampleRate = REFERENCE_SAMPLE_RATE): Blob {
  const dataBytes = samples.length * 2;
  const buffer = new ArrayBuffer(WAV_HEADER_BYTES + dataBytes);
  const view = new DataView(buffer);
  writePcm16WavHeader(view, sampleRate, 1, dataBytes);
  for (let i = 0; i < samples.length; i += 1) {
    const clamped = Math.max(-1, Math.min(1, samples[i]));
    view.setInt16(WAV_HEADER_BYTES + i * 2, Math.trunc(clamped < 0 ? clamped * 32768 : clamped * 32767), true);
  }
  return new Blob([buffer], { type: 'audio/wav' });
}
