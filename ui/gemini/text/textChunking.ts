// Cuts a script into the chunks that are spoken one request at a time, and
// into the chunks that the tag analysis reads with their neighbours.
// Lengths are UTF-16 code units.

import { splitsSurrogatePair } from './graphemes';

export const cloudSpeechConfig = Object.freeze({
  MAX_CHUNK_SIZE: 1800,
  MIN_CHUNK_SIZE: 350,
  CHUNK_OVERLAP: 0,
});

export interface SpeechChunk {
  text: string;
  index: number;
}

export interface AnalysisChunk {
  text: string;
  index: number;
  previousContext: string;
  nextContext: string;
}

const { MAX_CHUNK_SIZE, MIN_CHUNK_SIZE, CHUNK_OVERLAP } = cloudSpeechConfig;
const CONTEXT_LENGTH = 500;

const isSentenceEnd = (unit: string) => unit === '.' || unit === '?' || unit === '!';

// Every search looks back from the cut no further than the start of the
// chunk, so that a long text costs one pass, not one pass per chunk.
function lastIndexBetween(text: string, from: number, above: number, matches: (unit: string) => boolean): number {
  for (let i = from; i > above; i -= 1) if (matches(text[i])) return i;
  return -1;
}

// A bracketed tag open at the cut goes whole into the next chunk. "<...>"
// tags serve the 3.8 models and "[...]" tags the preview model.
function keepTagWhole(
  text: string,
  start: number,
  cut: number,
  open: string,
  close: string,
  lastClose: number,
): number {
  for (let i = cut - 1; i > start; i -= 1) {
    if (text[i] === close) return cut;
    if (text[i] === open) return lastClose >= cut ? i : cut;
  }
  return cut;
}

export function chunkTextForSpeech(text: string): SpeechChunk[] {
  if (text.length <= MAX_CHUNK_SIZE) return [{ text, index: 0 }];
  const lastAngleClose = text.lastIndexOf('>');
  const lastSquareClose = text.lastIndexOf(']');
  const chunks: SpeechChunk[] = [];
  let start = 0;
  while (start < text.length) {
    let cut = Math.min(start + MAX_CHUNK_SIZE, text.length);
    if (cut < text.length) {
      const sentenceEnd = lastIndexBetween(text, cut, start + MIN_CHUNK_SIZE, isSentenceEnd);
      if (sentenceEnd !== -1) cut = sentenceEnd + 1;
      else {
        const space = lastIndexBetween(text, cut, start + MIN_CHUNK_SIZE, (unit) => unit === ' ');
        if (space !== -1) cut = space;
      }
    }
    cut = keepTagWhole(text, start, cut, '<', '>', lastAngleClose);
    cut = keepTagWhole(text, start, cut, '[', ']', lastSquareClose);
    if (cut < text.length && splitsSurrogatePair(text, cut)) cut -= 1;
    const piece = text.slice(start, cut).trim();
    if (piece !== '') chunks.push({ text: piece, index: chunks.length });
    if (cut >= text.length) break;
    start = Math.max(0, cut - CHUNK_OVERLAP);
  }
  return chunks;
}

// The candidate cuts of an analysis window, best first; each is the position
// right after (or, for a space, at) the last occurrence inside the window.
function analysisCut(window: string): number {
  const candidates = [
    window.lastIndexOf('\n\n') + 2,
    Math.max(window.lastIndexOf('.'), window.lastIndexOf('?'), window.lastIndexOf('!')) + 1,
    window.lastIndexOf('\n') + 1,
    window.lastIndexOf(' '),
  ];
  return candidates.find((cut) => cut > MIN_CHUNK_SIZE) ?? window.length;
}

export function chunkTextForAnalysis(text: string): AnalysisChunk[] {
  const pieces: string[] = [];
  let start = 0;
  while (start < text.length) {
    const end = Math.min(start + MAX_CHUNK_SIZE, text.length);
    let cut = end;
    if (end < text.length) {
      cut = start + analysisCut(text.slice(start, end));
      if (cut === end && splitsSurrogatePair(text, cut)) cut -= 1;
    }
    pieces.push(text.slice(start, cut));
    start = cut;
  }
  return pieces.map((piece, index) => ({
    text: piece,
    index,
    previousContext: index > 0 ? pieces[index - 1].slice(-CONTEXT_LENGTH) : '',
    nextContext: index + 1 < pieces.length ? pieces[index + 1].slice(0, CONTEXT_LENGTH) : '',
  }));
}
