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
