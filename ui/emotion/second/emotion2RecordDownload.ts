// Saving a record of the second emotion page's history as WAV or MP3,
// through the webview's own download.

import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { convertWavToMp3 } from '../../audio/mp3/mp3Conversion';
import { downloadBlob } from '../../lib/saveFile';
import { emotion2AudioFileName, type AudioFormat } from '../recordDownload';

// The download may start a while after the click; the address lives on.
export const DOWNLOAD_URL_RELEASE_MS = 30_000;

export const RECORD_AUDIO_MISSING =
  'O arquivo deste registro não está disponível. Gere uma nova versão antes de baixar.';
export const MP3_CONVERSION_FAILED = 'A conversão MP3 falhou. Baixe o WAV e tente novamente.';

export async function downloadEmotion2Record(record: CloudGenerationRecord, format: AudioFormat): Promise<void> {
  if (!record.url || !(record.blob instanceof Blob) || record.blob.size === 0) throw new Error(RECORD_AUDIO_MISSING);
  let data: Blob = record.blob;
  if (format === 'mp3') {
    data = await convertWavToMp3(record.blob);
    // the converter hands the WAV back when it cannot convert
    if (data.type !== 'audio/mpeg' && data.type !== 'audio/mp3') throw new Error(MP3_CONVERSION_FAILED);
  }
  downloadBlob(data, emotion2AudioFileName(record.voice, record.id, format), DOWNLOAD_URL_RELEASE_MS);
}
