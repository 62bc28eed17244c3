// A stand-in of the reference field for the browser tests: an upload that
// runs every picked file through the preparation, the recorder (which shows
// every failure), a player and the analysis line. Never part of the interface's build.
import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import { errorText } from '../../ui/lib/errorText';
import { prepareReferenceAudio, type PreparedReferenceAudio } from '../../ui/local/cloning/prepareReferenceAudio';
import { useVoiceRecorder } from '../../ui/local/cloning/useVoiceRecorder';
import { VoiceRecorderTab } from '../../ui/local/cloning/VoiceRecorderTab';
import './pages.css';

// What the tests read back of each preparation.
export type Outcome =
  | {
      ok: true;
      name: string;
      type: string;
      header: Record<string, number | string>;
      analysis: PreparedReferenceAudio['analysis'];
    }
  | { ok: false; kind: string; message: string; cause?: string };

declare global {
  interface Window {
    outcomes: Outcome[];
    recordings: { name: string; type: string; size: number }[];
    recorderChunks: number;
  }
}
window.outcomes = [];
window.recordings = [];
window.recorderChunks = 0;

// Counts what the browser's recorder delivers, so that a test on a paused
// clock knows when enough real sound has been captured.
if (typeof MediaRecorder !== 'undefined') {
  const Native = MediaRecorder;
  window.MediaRecorder = class extends Native {
    constructor(stream: MediaStream, options?: MediaRecorderOptions) {
      super(stream, options);
      this.addEventListener('dataavailable', () => (window.recorderChunks += 1));
    }
  };
}

async function headerOf(file: File) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const view = new DataView(bytes.buffer);
  const ascii = (at: number) => String.fromCharCode(...bytes.slice(at, at + 4));
  return {
    riff: ascii(0),
    wave: ascii(8),
    format: view.getUint16(20, true),
    channels: view.getUint16(22, true),
    rate: view.getUint32(24, true),
    bits: view.getUint16(34, true),
    dataBytes: view.getUint32(40, true),
    size: bytes.length,
  };
}

function ReferenceStandIn() {
  const [prepared, setPrepared] = useState<PreparedReferenceAudio | null>(null);
  const [playback, setPlayback] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!prepared) return;
    const url = URL.createObjectURL(prepared.file);
    setPlayback(url);
    return () => URL.revokeObjectURL(url);
  }, [prepared]);

  async function prepare(file: File) {
    setBusy(true);
    setError(null);
    try {
      const result = await prepareReferenceAudio(file);
      setPrepared(result);
      window.outcomes.push({
        ok: true,
        name: result.file.name,
        type: result.file.type,
        header: await headerOf(result.file),
        analysis: result.analysis,
      });
    } catch (failure) {
      setPrepared(null);
      setError(errorText(failure, 'Não foi possível preparar este áudio.'));
      const cause = (failure as { cause?: unknown }).cause;
      window.outcomes.push({
        ok: false,
        kind: (failure as Error).name,
        message: (failure as Error).message,
        cause: cause ? String(cause) : undefined,
      });
      throw failure;
    } finally {
      setBusy(false);
    }
  }

  const recorder = useVoiceRecorder(async (file) => {
    window.recordings.push({ name: file.name, type: file.type, size: file.size });
    await prepare(file);
  });
  const shownError = error ?? recorder.error;

  return (
    <main className="mx-auto flex min-h-screen max-w-2xl flex-col gap-5 p-8 font-sans">
      <h1 className="text-2xl font-bold text-primary">Áudio de referência</h1>
      <label className="flex flex-col gap-2 rounded-xl border border-dashed border-border p-4 text-sm">
        <span>
          {busy ? 'Analisando e preparando áudio...' : (prepared?.file.name ?? 'Arraste ou clique para selecionar')}
        </span>
        <input
          type="file"
          aria-label="Selecionar áudio de referência"
          accept="audio/*,.wav,.mp3,.ogg,.webm,.m4a,.aac,.flac"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (file) prepare(file).catch(() => {});
          }}
        />
      </label>
      <section aria-label="Gravar agora" className="rounded-2xl border border-border bg-surface p-5 shadow-sm">
        <VoiceRecorderTab recorder={recorder} error={shownError} />
      </section>
      {prepared && playback && (
        <div className="flex flex-col gap-2">
          <audio controls src={playback} aria-label="Prévia da referência" className="w-full" />
          <p className="text-sm text-text-muted">
            {prepared.analysis.durationSeconds.toFixed(1)}s ·{' '}
            {prepared.analysis.warnings.length ? prepared.analysis.warnings.join(' · ') : 'Amostra pronta para uso'}
          </p>
        </div>
      )}
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ReferenceStandIn />
  </StrictMode>,
);
