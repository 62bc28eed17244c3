// The batch page's records of finished scripts: the whole audio as WAV or
// MP3 and one WAV per finished chunk, so that a chunk can be heard alone and
// made again.

import { zipSync, type Zippable } from 'fflate';

import { BATCH_CONFIG } from './batchConfig';
import { combineAudioChunks, pcm16ToWav, type BatchChunkAudio, type BatchRecovery } from './batchAudioGenerator';

export type BatchFormat = 'wav' | 'mp3';

export interface BatchSegment {
  index: number;
  text: string;
  audioData: Int16Array;
  // always WAV, whatever the result's format
  audioBlob: Blob;
  duration: number;
}

export interface BatchResult {
  fileName: string;
  audioBlob: Blob;
  duration: number;
  voice: string;
  model: string;
  emotionPrompt: string;
  recovery?: BatchRecovery;
  segments: BatchSegment[];
}

export const BATCH_STATUS = Object.freeze({
  WAITING: 'Aguardando início...',
  PROCESSING: 'Processando arquivos...',
  COMPLETED: 'Processo concluído!',
  CANCELLED: 'Processo cancelado.',
  ERROR: 'Erro durante o processamento.',
});

export const BATCH_ZIP_NAME = 'geminitts-audios.zip';

// The last extension is a final "." and what follows it up to no "." or "/".
export function resultFileName(scriptName: string, format: BatchFormat): string {
  return `${scriptName.replace(/\.[^./]+$/, '')}.${format}`;
}

export const isMp3Name = (name: string) => /\.mp3$/i.test(name);
export const extensionOf = (name: string) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1) : '');

export function segmentsOf(chunks: readonly BatchChunkAudio[]): BatchSegment[] {
  return chunks.map((chunk, index) => ({
    index,
    text: chunk.text,
    audioData: chunk.audioData,
    audioBlob: pcm16ToWav(chunk.audioData),
    duration: chunk.duration,
  }));
}

export const joinedDuration = (segments: readonly BatchSegment[]) =>
  segments.reduce((sum, segment) => sum + segment.audioData.length, 0) / BATCH_CONFIG.AUDIO.SAMPLE_RATE;

export const joinSegments = (segments: readonly BatchSegment[]) =>
  combineAudioChunks(segments.map((segment) => segment.audioData));

export type Mp3Converter = (wav: Blob, options: { signal?: AbortSignal }) => Promise<Blob>;

// The encoder is fetched the first time a result asks for MP3.
const loadMp3Converter = async (): Promise<Mp3Converter> =>
  (await import('../audio/mp3/mp3Conversion')).convertWavToMp3;

export interface EncodedAudio {
  blob: Blob;
  fileName: string;
  // the MP3 could not be made: the WAV is kept, under a ".wav" name
  mp3Failed: boolean;
}

// The samples as WAV, or as MP3 when the name asks for it. A conversion that
// fails keeps the WAV and renames it, so that no WAV bytes go under ".mp3".
export async function encodeResultAudio(
  samples: Int16Array,
  fileName: string,
  signal?: AbortSignal,
  convert?: Mp3Converter,
): Promise<EncodedAudio> {
  const wav = pcm16ToWav(samples);
  if (!isMp3Name(fileName)) return { blob: wav, fileName, mp3Failed: false };
  const mp3 = await (convert ?? (await loadMp3Converter()))(wav, { signal });
  if (mp3 !== wav && mp3.type === 'audio/mpeg') return { blob: mp3, fileName, mp3Failed: false };
  return { blob: wav, fileName: fileName.replace(/\.mp3$/i, '.wav'), mp3Failed: true };
}

const MAX_ENTRY_BYTES = 255;
const FALLBACK_STEM = 'audio';
// control and direction-formatting characters, line and paragraph breaks
const UNPRINTABLE = /[\p{Cc}\p{Cf}\u2028\u2029]/gu;
// what Windows refuses in a file name, and its device names whatever follows a "."
const WINDOWS_REFUSED = /[<>:"|?*]/g;
const DEVICE_NAME = /^(?:CON|PRN|AUX|NUL|COM[1-9¹²³]|LPT[1-9¹²³])[ .]*(?=\.|$)/i;
const TRAILING_DOTS_AND_SPACES = /[. ]+$/;
const utf8Length = (text: string) => new TextEncoder().encode(text).length;

// The stem cut, by whole characters, until the entry fits.
function fittedEntry(stem: string, suffix: string, extension: string): string {
  const chars = Array.from(stem);
  while (chars.length > 0 && utf8Length(chars.join('') + suffix + extension) > MAX_ENTRY_BYTES) chars.pop();
  const entry = (chars.join('').trimEnd() || FALLBACK_STEM) + suffix + extension;
  return entry.replace(TRAILING_DOTS_AND_SPACES, '_');
}

// A script's name is outside input: its entry is a plain file name, never a
// path, hidden file, unprintable text or name that Windows refuses, that any
// unpacker writes in place.
function entryParts(name: string): [string, string] {
  const base = name.replace(UNPRINTABLE, '').split(/[\\/]/).pop() ?? '';
  const extension = /\.[\p{L}\p{N}]{1,10}$/u.exec(base)?.[0] ?? '';
  const stem = base
    .slice(0, base.length - extension.length)
    .replace(/^[\s.]+/u, '')
    .trim()
    .replace(WINDOWS_REFUSED, '_')
    .replace(DEVICE_NAME, '_');
  return [stem || FALLBACK_STEM, extension];
}

// Scripts loaded twice give equal names; the archive keeps each of them.
export function zipEntryNames(names: readonly string[]): string[] {
  const used = new Set<string>();
  return names.map((name) => {
    const [stem, extension] = entryParts(name);
    let entry = fittedEntry(stem, '', extension);
    for (let copy = 2; used.has(entry.toLowerCase()); copy += 1) entry = fittedEntry(stem, ` (${copy})`, extension);
    used.add(entry.toLowerCase());
    return entry;
  });
}

// Audio hardly shrinks, so the entries are stored as they are: a copy, done
// on the page's thread (the security policy allows no worker from a blob:).
export async function zipResults(results: readonly BatchResult[]): Promise<Blob> {
  const names = zipEntryNames(results.map((result) => result.fileName));
  const files: Zippable = {};
  const contents = await Promise.all(
    results.map(async (result) => new Uint8Array(await result.audioBlob.arrayBuffer())),
  );
  names.forEach((name, i) => (files[name] = [contents[i], { level: 0 }]));
  const archive = zipSync(files, { level: 0 });
  return new Blob([archive as Uint8Array<ArrayBuffer>], { type: 'application/zip' });
}
