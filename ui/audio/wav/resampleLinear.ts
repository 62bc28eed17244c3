// Linear interpolation between neighbouring samples, without a low-pass
// filter: enough for speech moved between nearby rates.
export function resampleLinear(input: Float32Array, fromRate: number, toRate: number): Float32Array {
  if (fromRate === toRate) return input;
  const n = input.length;
  const output = new Float32Array(Math.max(1, Math.floor((n * toRate) / fromRate + 0.5)));
  const step = fromRate / toRate;
  for (let i = 0; i < output.length; i += 1) {
    const position = i * step;
    const i0 = Math.floor(position);
    const i1 = Math.min(i0 + 1, n - 1);
    const f = position - i0;
    output[i] = (input[i0] ?? 0) * (1 - f) + (input[i1] ?? 0) * f;
  }
  return output;
}

// 16-bit samples at another rate, rounded and clamped back to 16 bits.
export function resamplePcm16<T extends ArrayBufferLike>(
  input: Int16Array<T>,
  fromRate: number,
  toRate: number,
): Int16Array<T> | Int16Array<ArrayBuffer> {
  if (fromRate === toRate || input.length === 0) return input;
  const resampled = resampleLinear(Float32Array.from(input), fromRate, toRate);
  const output = new Int16Array(resampled.length);
  for (let i = 0; i < resampled.length; i += 1) output[i] = Math.max(-32768, Math.min(32767, Math.round(resampled[i])));
  return output;
}
