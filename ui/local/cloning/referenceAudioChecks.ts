// What a voice reference must be before it is converted: a small audio file,
// 3 to 10 seconds of sound that is neither near silence nor distorted.

import { mixToMono } from './monoPcm';

export const REFERENCE_AUDIO_EXTENSIONS = ['wav', 'mp3', 'ogg', 'webm', 'm4a', 'aac', 'flac'] as const;
export const MAX_REFERENCE_AUDIO_BYTES = 20 * 1_048_576;

const MIN_SECONDS = 3;
// The message speaks of 10 seconds; the half second more spares a recording
// that the automatic stop ends a little late.
const MAX_SECONDS = 10.5;
const SILENT_SAMPLE = 0.001;
const CLIPPED_SAMPLE = 0.999;

// A refusal whose message is the text that the user reads.
export class ReferenceAudioError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'ReferenceAudioError';
  }
}

export interface ReferenceAudioAnalysis {
  durationSeconds: number;
  rms: number;
  silenceRatio: number;
  clippingRatio: number;
  warnings: string[];
}

export const EMPTY_AUDIO_MESSAGE = 'O arquivo de áudio está vazio.';

function extensionOf(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

// Judges a file by its name, size and declared type alone; nothing when it
// may be decoded.
export function validateReferenceAudioFile(file: Pick<File, 'name' | 'size' | 'type'>): string | null {
  if (file.size <= 0) return EMPTY_AUDIO_MESSAGE;
  if (file.size > MAX_REFERENCE_AUDIO_BYTES) return 'O áudio deve ter no máximo 20 MB.';
  if (!(REFERENCE_AUDIO_EXTENSIONS as readonly string[]).includes(extensionOf(file.name))) {
    return 'Formato não suportado. Use WAV, MP3, OGG, WebM, M4A, AAC ou FLAC.';
  }
  if (file.type !== '' && !file.type.startsWith('audio/') && file.type !== 'application/ogg') {
    return 'O arquivo selecionado não foi reconhecido como áudio.';
  }
  return null;
}

// Measures the mono mix at the decoded rate and refuses what cannot serve as
// a voice reference.
export function analyzeReferenceAudio(channels: readonly Float32Array[], sampleRate: number): ReferenceAudioAnalysis {
  const frames = channels[0]?.length ?? 0;
  if (frames === 0 || !(sampleRate > 0)) throw new ReferenceAudioError(EMPTY_AUDIO_MESSAGE);
  const mono = mixToMono(channels);
  let squares = 0;
  let silent = 0;
  let clipped = 0;
  for (const sample of mono) {
    squares += sample * sample;
    const magnitude = Math.abs(sample);
    if (magnitude <= SILENT_SAMPLE) silent += 1;
    if (magnitude >= CLIPPED_SAMPLE) clipped += 1;
  }
  const durationSeconds = frames / sampleRate;
  const rms = Math.sqrt(squares / frames);
  const silenceRatio = silent / frames;
  const clippingRatio = clipped / frames;

  if (durationSeconds < MIN_SECONDS) throw new ReferenceAudioError('Grave ou envie pelo menos 3 segundos de voz.');
  if (durationSeconds > MAX_SECONDS) throw new ReferenceAudioError('Use uma amostra de no máximo 10 segundos.');
  if (rms < 0.004 || silenceRatio > 0.98) {
    throw new ReferenceAudioError(
      'Não foi possível detectar voz suficiente. Grave mais perto do microfone e sem silêncio longo.',
    );
  }
  if (clippingRatio > 0.02) {
    throw new ReferenceAudioError('O áudio está distorcido. Afaste-se um pouco do microfone e grave novamente.');
  }

  const warnings: string[] = [];
  if (rms < 0.015) warnings.push('Volume baixo');
  if (silenceRatio > 0.7) warnings.push('Há muito silêncio');
  if (clippingRatio > 0.005) warnings.push('Há picos de volume');
  return { durationSeconds, rms, silenceRatio, clippingRatio, warnings };
}
