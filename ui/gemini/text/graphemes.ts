// The number of user-perceived characters of a text, for the pages' length
// displays and limits, and where a cut would part one character.

let segmenter: Intl.Segmenter | null | undefined;

function graphemeSegmenter(): Intl.Segmenter | null {
  if (segmenter === undefined)
    segmenter =
      typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
  return segmenter;
}

function countCodePoints(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (isHighSurrogate(text.charCodeAt(i)) && isLowSurrogate(text.charCodeAt(i + 1))) i += 1;
    count += 1;
  }
  return count;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

// The units on either side of the cut are the two halves of one character.
export const splitsSurrogatePair = (text: string, cut: number): boolean =>
  isHighSurrogate(text.charCodeAt(cut - 1)) && isLowSurrogate(text.charCodeAt(cut));

// Units that never join a neighbour that is also one of them: between two of
// them there is always a cluster boundary. None is a combining mark, a joiner,
// a prepended or spacing mark, a Hangul jamo, a regional indicator or CR.
function standsAlone(unit: number): boolean {
  if (unit < 0x0300)
    return unit >= 0x20
      ? unit !== 0x7f && (unit < 0x80 || unit >= 0xa0) && unit !== 0xad
      : unit === 0x0a || unit === 0x09;
  return (
    (unit >= 0x0370 && unit <= 0x03ff) ||
    (unit >= 0x0400 && unit <= 0x0482) ||
    (unit >= 0x048a && unit <= 0x04ff) ||
    (unit >= 0x2010 && unit <= 0x2027) ||
    (unit >= 0x2030 && unit <= 0x205e) ||
    (unit >= 0x20a0 && unit <= 0x20c0) ||
    (unit >= 0x4e00 && unit <= 0x9fff)
  );
}

// The engine's segmenter is slow, and slower than linear on long texts, so it
// only sees the stretches where clusters can form, a window at a time. The
// next window starts at the last cluster found, which may have been cut
// short; segmentation restarted at a cluster boundary finds the same clusters
// as a run over the whole text.
const WINDOW = 1024;

function countSegmented(segments: Intl.Segmenter, text: string): number {
  let count = 0;
  let start = 0;
  let window = WINDOW;
  while (start < text.length) {
    let end = Math.min(text.length, start + window);
    // Half a code point at the end would close the cluster before it early.
    if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
    let lastStart = 0;
    let found = 0;
    for (const { index } of segments.segment(text.slice(start, end))) {
      lastStart = index;
      found += 1;
    }
    if (end === text.length) return count + found;
    if (found === 1) {
      // One cluster fills the window: look further before counting it.
      window *= 2;
      continue;
    }
    count += found - 1;
    start += lastStart;
    window = WINDOW;
  }
  return count;
}

// Short stretches, such as an emoji between words, repeat through a script:
// each is segmented once.
const stretchCounts = new Map<string, number>();
const CACHED_STRETCH = 16;
const CACHED_STRETCHES = 4096;

function countStretch(segments: Intl.Segmenter, stretch: string): number {
  if (stretch.length > CACHED_STRETCH) return countSegmented(segments, stretch);
  let count = stretchCounts.get(stretch);
  if (count === undefined) {
    if (stretchCounts.size >= CACHED_STRETCHES) stretchCounts.clear();
    count = countSegmented(segments, stretch);
    stretchCounts.set(stretch, count);
  }
  return count;
}

export function countGraphemes(text: string): number {
  const segments = graphemeSegmenter();
  if (segments === null) return countCodePoints(text);
  let count = 0;
  let i = 0;
  while (i < text.length) {
    if (standsAlone(text.charCodeAt(i)) && (i + 1 === text.length || standsAlone(text.charCodeAt(i + 1)))) {
      count += 1;
      i += 1;
      continue;
    }
    // A stretch that may hold longer clusters ends where two lone units meet.
    let end = i + 1;
    while (end < text.length && !(standsAlone(text.charCodeAt(end - 1)) && standsAlone(text.charCodeAt(end)))) end += 1;
    count += countStretch(segments, text.slice(i, end));
    i = end;
  }
  return count;
}
