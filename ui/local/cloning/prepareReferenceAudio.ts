// Every reference file, uploaded or recorded, takes this road: checked,
// decoded by the webview, measured, and written again as mono 24 kHz WAV.
// Nothing leaves the computer here.

import { resampleLinear } from '../../audio/wav/resampleLinear';
import { audioContextClass, closeQuietly } from './audioContext';
import { REFERENCE_SAMPLE_RATE, mixToMono, writePcm16MonoWav } from './monoPcm';
import {
  ReferenceAudioError,
  analyzeReferenceAudio,
  validateReferenceAudioFile,
  type ReferenceAudioAnalysis,
} from './referenceAudioChecks';

export interface PreparedReferenceAudio {
  file: File;
  analysis: ReferenceAudioAnalysis;
}

export const NO_AUDIO_CONTEXT_MESSAGE = 'Este dispositivo não consegue analisar áudio localmente.';
export const UNREADABLE_AUDIO_MESSAGE = 'Não foi possível ler este áudio. Tente outro arquivo.';

// The name less its last extension, or "referencia" when nothing is left.
function stemOf(name: string): string {
  const dot = name.lastIndexOf('.');
  const stem = dot >= 0 ? name.slice(0, dot) : name;
  return stem === '' ? 'referencia' : stem;
}

export async function prepareReferenceAudio(file: File): Promise<PreparedReferenceAudio> {
  const refusal = validateReferenceAudioFile(file);
  if (refusal) throw new ReferenceAudioError(refusal);
  const Context = audioContextClass();
  if (!Context) throw new Error(NO_AUDIO_CONTEXT_MESSAGE);
  const context = new Context();
  try {
    const decoded = await context.decodeAudioData(await file.arrayBuffer());
    const channels = Array.from({ length: decoded.numberOfChannels }, (_, index) => decoded.getChannelData(index));
    const analysis = analyzeReferenceAudio(channels, decoded.sampleRate);
    const samples = resampleLinear(mixToMono(channels), decoded.sampleRate, REFERENCE_SAMPLE_RATE);
    const wav = writePcm16MonoWav(samples, REFERENCE_SAMPLE_RATE);
    return {
      file: new File([wav], `${stemOf(file.name)}.wav`, { type: 'audio/wav', lastModified: Date.now() }),
      analysis,
    };
  } catch (error) {
    if (error instanceof ReferenceAudioError) throw error;
    throw new Error(UNREADABLE_AUDIO_MESSAGE, { cause: error });
  } finally {
    closeQuietly(context);
  }
}
