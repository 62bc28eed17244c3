// Reads a computed CSS colour ("rgb(…)", "rgba(…)" or "color(srgb …)") as
// 0-255 channels, so that mixed colours can be compared with a tolerance.
export function channels(css: string): number[] {
  const srgb = /^color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)/.exec(css);
  if (srgb) return srgb.slice(1, 4).map((value) => Math.round(Number(value) * 255));
  const rgb = /^rgba?\((\d+(?:\.\d+)?),? (\d+(?:\.\d+)?),? (\d+(?:\.\d+)?)/.exec(css);
  if (rgb) return rgb.slice(1, 4).map((value) => Math.round(Number(value)));
  throw new Error(`not a colour: ${css}`);
}

export function hex(value: string): number[] {
  return [1, 3, 5].map((at) => parseInt(value.slice(at, at + 2), 16));
}

// `share` of the first colour mixed with the second in sRGB.
export function mix(first: string, share: number, second: string): number[] {
  const a = hex(first);
  const b = hex(second);
  return a.map((channel, i) => Math.round(channel * share + b[i] * (1 - share)));
}
