// The transcription of a reference recording by the local backend, for the
// clone tab and the clone-saving tab. Each tab has at most one transcription
// whose end counts: a new one, or a stop, aborts the one before, and a run
// that is no longer its tab's current one changes nothing.

import { isAbortError, type BackendClient } from '../../lib/backendClient';
import type { TranscriptionModelStatus } from '../../lib/backendRecords';
import { readReplyJsonOrEmpty, replyDetail } from '../../lib/backendReplies';
import { errorText } from '../../lib/errorText';
import { asObject } from '../../lib/jsonValues';
import { isNetworkFailure } from '../../lib/networkFailure';
import { describeTranscriptionStatus, filterTranscriptionMessage } from '../../models/transcriptionModel';

export type TranscriptionTarget = 'clone' | 'design';

export interface TranscriptionNotice {
  info: string | null;
  error: string | null;
}

export const TRANSCRIPTION_TEXTS = {
  noReference: 'Selecione um audio de referencia primeiro.',
  preparing: 'Preparando modelo de transcricao local...',
  cancelled: 'Transcricao cancelada.',
  failed: 'Falha ao transcrever audio.',
  empty: 'Transcricao vazia.',
  network:
    'Falha de conexao com backend local para transcricao. Verifique se o backend local esta online e tente novamente.',
} as const;

export function transcriptionFailureText(failure: unknown): string {
  if (isNetworkFailure(failure)) return TRANSCRIPTION_TEXTS.network;
  return filterTranscriptionMessage(errorText(failure, TRANSCRIPTION_TEXTS.failed));
}

// The transcript of a prepared reference, or a failure with the text to show.
export async function requestReferenceTranscription(
  client: BackendClient,
  file: File,
  signal: AbortSignal,
): Promise<string> {
  const form = new FormData();
  form.append('ref_audio', new File([file], file.name, { type: 'audio/wav' }));
  const response = await client.fetchWithLocalFallback('/transcribe/reference-audio', {
    method: 'POST',
    body: form,
    signal,
  });
  const body = await readReplyJsonOrEmpty(response);
  if (!response.ok) throw new Error(replyDetail(body) || TRANSCRIPTION_TEXTS.failed);
  const text = asObject(body)?.text;
  if (typeof text !== 'string' || text.trim() === '') throw new Error(TRANSCRIPTION_TEXTS.empty);
  return text.trim();
}

export interface ReferenceTranscriptionShell {
  client: BackendClient;
  // The shell's preparation of the transcription model; it reports every
  // status it reads and does not listen to a stop.
  prepareModel: (onStatus: (status: TranscriptionModelStatus) => void) => Promise<unknown>;
  setNotice: (target: TranscriptionTarget, notice: TranscriptionNotice) => void;
  setTranscript: (target: TranscriptionTarget, text: string) => void;
}

export type TranscribingFlags = Readonly<Record<TranscriptionTarget, boolean>>;

export class ReferenceTranscriptions {
  private readonly controllers = new Map<TranscriptionTarget, AbortController>();
  private flags: TranscribingFlags = { clone: false, design: false };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly shell: ReferenceTranscriptionShell) {}

  getState = (): TranscribingFlags => this.flags;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private setTranscribing(target: TranscriptionTarget, value: boolean) {
    if (this.flags[target] === value) return;
    this.flags = { ...this.flags, [target]: value };
    for (const listener of this.listeners) listener();
  }

  transcribe = async (file: File | null, target: TranscriptionTarget): Promise<void> => {
    const { client, prepareModel, setNotice, setTranscript } = this.shell;
    if (!file) {
      setNotice(target, { info: null, error: TRANSCRIPTION_TEXTS.noReference });
      return;
    }
    const controller = new AbortController();
    this.controllers.get(target)?.abort();
    this.controllers.set(target, controller);
    const isCurrent = () => this.controllers.get(target) === controller;
    const live = () => isCurrent() && !controller.signal.aborted;
    this.setTranscribing(target, true);
    setNotice(target, { info: TRANSCRIPTION_TEXTS.preparing, error: null });
    try {
      await prepareModel((status) => {
        if (live()) setNotice(target, { info: describeTranscriptionStatus(status), error: null });
      });
      if (!live()) return;
      setNotice(target, { info: null, error: null });
      const text = await requestReferenceTranscription(client, file, controller.signal);
      if (!live()) return;
      setTranscript(target, text);
    } catch (failure) {
      // A run that was stopped or replaced reports nothing but its stop,
      // and only while it is still its tab's run.
      if (controller.signal.aborted || isAbortError(failure)) {
        if (isCurrent()) setNotice(target, { info: null, error: TRANSCRIPTION_TEXTS.cancelled });
        return;
      }
      if (isCurrent()) setNotice(target, { info: null, error: transcriptionFailureText(failure) });
    } finally {
      if (isCurrent()) {
        this.controllers.delete(target);
        this.setTranscribing(target, false);
      }
    }
  };

  cancel = (target: TranscriptionTarget): void => {
    const controller = this.controllers.get(target);
    this.controllers.delete(target);
    controller?.abort();
    this.shell.setNotice(target, { info: null, error: TRANSCRIPTION_TEXTS.cancelled });
    this.setTranscribing(target, false);
  };
}
