// Saving one history record as WAV or MP3: through the webview's save dialog
// where it offers one, else through an ordinary download.

import type { CloudGenerationRecord } from '../gemini/speech/cloudGenerationRecord';
import { convertWavToMp3 } from '../audio/mp3/mp3Conversion';
import { errorText } from '../lib/errorText';
import { downloadBlob, pickSaveFileHandle, writeToHandle } from '../lib/saveFile';
import type { Notify } from './pageNotice';

export type AudioFormat = 'wav' | 'mp3';

// Voice names and record ids come from storage or from the voice catalogue:
// only ASCII letters, digits, "-" and "_" of them reach a file name, so none
// can name a folder, a hidden file or a device.
export function safeFileNamePart(text: string, fallback: string): string {
  return (
    text
      .normalize('NFKD')
      .replace(/[^\w-]+/g, '_')
      .replace(/^_+|_+$/g, '')
      .slice(0, 60) || fallback
  );
}

export function recordFileName(voice: string, now: number, format: AudioFormat): string {
  return `emotiontts-${safeFileNamePart(voice, 'voz')}-${now}.${format}`;
}

// The second emotion page's name for a record's audio.
export function emotion2AudioFileName(voice: string, id: string, format: AudioFormat): string {
  return `emotion-tts-2-${safeFileNamePart(voice, 'voz')}-${safeFileNamePart(id, 'audio')}.${format}`;
}

export async function downloadRecord(
  record: CloudGenerationRecord,
  format: AudioFormat,
  notify: Notify,
): Promise<void> {
  if (!record.url || !(record.blob instanceof Blob) || record.blob.size === 0) {
    notify('warning', 'O arquivo deste registro não está disponível. Gere um novo áudio antes de baixar.');
    return;
  }
  try {
    let data: Blob = record.blob;
    if (format === 'mp3') {
      notify('info', 'Convertendo para MP3...');
      data = await convertWavToMp3(record.blob);
      // The converter hands the WAV back when it cannot convert: no WAV is
      // ever saved under an MP3 name.
      if (data === record.blob) {
        notify('error', 'A conversão MP3 falhou. Baixe o WAV e tente novamente.');
        return;
      }
    }
    const name = recordFileName(record.voice, Date.now(), format);
    // A save dialog that fails for any reason but the user's cancel leaves
    // the ordinary download to take over.
    const handle = await pickSaveFileHandle(format, name).catch(() => null);
    if (handle === 'aborted') return;
    if (handle) {
      await writeToHandle(handle, data);
      notify('success', `Arquivo salvo (.${format})`);
      return;
    }
    downloadBlob(data, name);
    notify('success', `Download iniciado (.${format})`);
  } catch (error) {
    notify('error', errorText(error, 'Erro ao baixar áudio'));
  }
}
