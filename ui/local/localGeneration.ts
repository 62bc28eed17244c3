// The generation flow shared by the text-to-speech and clone tabs: one
// generation or segment recreation at a time under the shell's controller,
// the result slot that both tabs show, and the clean-up of what a new
// result replaces. A failure, or a stop, always leaves the previous audio.

import { isAbortError, type BackendClient } from '../lib/backendClient';
import {
  createGenerationId,
  requestGenerationCancel,
  type GenerationController,
  type GenerationTicket,
} from '../lib/generationController';
import type { GenerationSettings } from './generationSettings';
import type { ModelReadiness } from '../models/modelReadiness';
import { failureText } from '../lib/networkFailure';
import { deleteNarrationSession, deleteTemporaryOutput, type HeldBackendFiles } from './generationOutputs';
import {
  buildGenerationRequest,
  GENERATION_ID_HEADER,
  readGenerationReply,
  sendGenerationRequest,
  type GenerationVoice,
} from './generationRequests';
import type { GenerationTimers } from './generationTimers';
import { fetchNarration, readGenerationResult, type NarrationSession } from './narrationSession';

export type GenerationMode = 'tts' | 'clone';

export interface GenerationResultSlot {
  audioUrl: string | null;
  narrationSession: NarrationSession | null;
  narrationMessage: string | null;
  isPreparing: boolean;
  isGenerating: boolean;
  isCancelling: boolean;
  regeneratingSegmentIndex: number | null;
}

export const EMPTY_RESULT_SLOT: GenerationResultSlot = {
  audioUrl: null,
  narrationSession: null,
  narrationMessage: null,
  isPreparing: false,
  isGenerating: false,
  isCancelling: false,
  regeneratingSegmentIndex: null,
};

// What the page holds at the press of "Iniciar Geração".
export interface GenerationInputs {
  mode: GenerationMode;
  text: string;
  // text-to-speech: the selected voice, or none
  voice: { source: 'pack' | 'user'; name: string } | null;
  // clone: the reference recording, its transcription and the consent
  referenceAudio: Blob | null;
  referenceText: string;
  voiceUseConsent: boolean;
  settings: GenerationSettings;
}

export interface LocalGenerationShell {
  client: BackendClient;
  controller: GenerationController;
  timers: GenerationTimers;
  checkModelReadiness: () => Promise<ModelReadiness>;
  openModelSetup: () => void;
  // the page's error alert
  setError: (message: string | null) => void;
}

export const MESSAGES = {
  blankText: 'Por favor, insira o texto para geração.',
  noReferenceAudio: 'Selecione um áudio de referência.',
  noConsent: 'Confirme que você tem autorização para usar esta voz.',
  noVoice: 'Selecione uma voz.',
  modelUnavailable: 'Modelo indisponível para geração no momento.',
  cancelledBeforeRequest: 'Geração cancelada. O áudio anterior foi preservado.',
  completedBeforeCancel: 'A geração foi concluída antes do cancelamento. O novo áudio está disponível.',
  interrupted: 'Geração interrompida. O áudio anterior foi preservado.',
  generationFailed: 'Falha ao gerar o áudio.',
  generationConnectionLost:
    'A conexão com o backend local foi interrompida durante a geração. Aguarde ele ficar pronto e tente novamente.',
  cancelRequested: 'Cancelamento solicitado. Aguardando a interrupção terminar com segurança…',
  blankSegment: 'O trecho não pode ficar vazio. Corrija o texto e tente novamente.',
  recreationFailed: 'Não foi possível recriar este trecho.',
  recreationConnectionLost: 'A conexão com o backend local foi interrompida durante a recriação do trecho.',
  noUpdatedSegments: 'O backend não retornou os trechos atualizados. Gere a narração novamente.',
  recreatedBeforeCancel: 'A recriação concluiu antes do cancelamento. A narração atualizada está disponível.',
  recovered: 'A recriação foi concluída. Recuperamos a narração atualizada após uma falha na resposta.',
  previousKept: ' O trecho e o áudio anterior foram preservados.',
  unconfirmed:
    ' Não foi possível confirmar o resultado. Aguarde a conexão com o motor local antes de tentar novamente.',
} as const;

export const segmentsReadyMessage = (count: number) =>
  count === 1 ? '1 trecho pronto para revisão.' : `${count} trechos prontos para revisão.`;
export const recreatingMessage = (index: number) => `Recriando o trecho ${index + 1}. Os demais serão preservados.`;
export const recreatedMessage = (index: number) => `Trecho ${index + 1} atualizado. A narração completa foi remontada.`;

function inputProblem(inputs: GenerationInputs): string | null {
  if (inputs.text.trim() === '') return MESSAGES.blankText;
  if (inputs.mode === 'clone') {
    if (!inputs.referenceAudio) return MESSAGES.noReferenceAudio;
    if (!inputs.voiceUseConsent) return MESSAGES.noConsent;
  } else if (!inputs.voice || inputs.voice.name === '') {
    return MESSAGES.noVoice;
  }
  return null;
}

function voiceOf(inputs: GenerationInputs): GenerationVoice {
  if (inputs.mode === 'clone')
    return { source: 'clone', referenceAudio: inputs.referenceAudio!, referenceText: inputs.referenceText };
  return inputs.voice!;
}

export class LocalGeneration {
  private slot: GenerationResultSlot = EMPTY_RESULT_SLOT;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly shell: LocalGenerationShell) {}

  getState = (): GenerationResultSlot => this.slot;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(change: Partial<GenerationResultSlot>) {
    this.slot = { ...this.slot, ...change };
    for (const listener of this.listeners) listener();
  }

  generateLocalAudio = async (inputs: GenerationInputs): Promise<void> => {
    const { controller, timers } = this.shell;
    if (controller.current) return;
    const problem = inputProblem(inputs);
    if (problem) {
      this.shell.setError(problem);
      return;
    }
    const ticket = controller.begin(createGenerationId(), inputs.mode, 'generation');
    if (!ticket) return;
    this.update({ isPreparing: true, isCancelling: false, narrationMessage: null });
    this.shell.setError(null);
    let succeeded = false;
    try {
      const readiness = await this.shell.checkModelReadiness();
      if (!controller.isCurrent(ticket)) return;
      if (ticket.cancellationRequested) {
        this.update({ narrationMessage: MESSAGES.cancelledBeforeRequest });
        return;
      }
      if (!readiness.ok) {
        this.shell.setError(readiness.message || MESSAGES.modelUnavailable);
        if (readiness.shouldOpenModelSetup) this.shell.openModelSetup();
        return;
      }
      timers.start(inputs.mode);
      this.update({ isGenerating: true });
      const request = buildGenerationRequest(
        ticket.id,
        inputs.text,
        voiceOf(inputs),
        inputs.settings,
        ticket.controller.signal,
      );
      const body = await sendGenerationRequest(this.shell.client, request);
      if (!controller.isCurrent(ticket)) return;
      const result = readGenerationResult(body);
      this.applyGenerationResult(result.narration, result.audioUrl);
      this.update({
        narrationMessage: ticket.cancellationRequested
          ? MESSAGES.completedBeforeCancel
          : result.narration
            ? segmentsReadyMessage(result.narration.segments.length)
            : null,
      });
      succeeded = true;
    } catch (failure) {
      if (!controller.isCurrent(ticket) || isAbortError(failure)) return;
      this.shell.setError(failureText(failure, MESSAGES.generationConnectionLost, MESSAGES.generationFailed));
      if (ticket.cancellationRequested) this.update({ narrationMessage: MESSAGES.interrupted });
    } finally {
      if (controller.finish(ticket)) {
        timers.stop(inputs.mode, succeeded);
        this.update({ isPreparing: false, isGenerating: false, isCancelling: false });
      }
    }
  };

  // The request is left to run: the backend's answer says how it ended.
  cancelActiveGeneration = (): void => {
    const ticket = this.shell.controller.requestCancellation();
    if (!ticket) return;
    void requestGenerationCancel(this.shell.client, ticket.id);
    this.update({ isCancelling: true, narrationMessage: MESSAGES.cancelRequested });
  };

  // The replaced narration goes from the backend with its files; a replaced
  // file is deleted only when it was a temporary one of no narration.
  applyGenerationResult = (narration: NarrationSession | null, audioUrl: string): void => {
    const previous = this.slot.narrationSession;
    const previousUrl = this.slot.audioUrl;
    this.update({ narrationSession: narration, audioUrl });
    if (previous) {
      if (!narration || narration.sessionId !== previous.sessionId)
        deleteNarrationSession(this.shell.client, previous.sessionId);
    } else if (previousUrl && previousUrl !== audioUrl) {
      deleteTemporaryOutput(this.shell.client, previousUrl);
    }
  };

  recreateNarrationSegment = async (index: number, text: string, mode: GenerationMode): Promise<void> => {
    const { controller, timers } = this.shell;
    const narration = this.slot.narrationSession;
    if (!narration || controller.current) return;
    if (text.trim() === '') {
      this.update({ narrationMessage: MESSAGES.blankSegment });
      return;
    }
    const ticket = controller.begin(createGenerationId(), mode, 'recreation');
    if (!ticket) return;
    this.update({ isCancelling: false, regeneratingSegmentIndex: index, narrationMessage: recreatingMessage(index) });
    this.shell.setError(null);
    timers.start(mode);
    let succeeded = false;
    try {
      const response = await this.shell.client.fetch(
        `/generate/narration/${encodeURIComponent(narration.sessionId)}/segments/${Math.trunc(index)}`,
        {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', [GENERATION_ID_HEADER]: ticket.id },
          body: JSON.stringify({ text: text.trim() }),
          signal: ticket.controller.signal,
        },
      );
      const body = await readGenerationReply(response, MESSAGES.recreationFailed);
      if (!controller.isCurrent(ticket)) return;
      const updated = readGenerationResult(body);
      if (!updated.narration) throw new Error(MESSAGES.noUpdatedSegments);
      this.applyGenerationResult(updated.narration, updated.audioUrl);
      this.update({
        narrationMessage: ticket.cancellationRequested ? MESSAGES.recreatedBeforeCancel : recreatedMessage(index),
      });
      succeeded = true;
    } catch (failure) {
      if (!controller.isCurrent(ticket) || isAbortError(failure)) return;
      succeeded = await this.recoverNarration(
        ticket,
        narration,
        failureText(failure, MESSAGES.recreationConnectionLost, MESSAGES.recreationFailed),
      );
    } finally {
      if (controller.finish(ticket)) {
        timers.stop(mode, succeeded);
        this.update({ regeneratingSegmentIndex: null, isCancelling: false });
      }
    }
  };

  // After a failed recreation the backend says whether the change landed
  // anyway; true when it did.
  private async recoverNarration(
    ticket: GenerationTicket,
    before: NarrationSession,
    failure: string,
  ): Promise<boolean> {
    try {
      const fetched = await fetchNarration(this.shell.client, before.sessionId, ticket.controller.signal);
      if (!this.shell.controller.isCurrent(ticket)) return false;
      this.applyGenerationResult(fetched, fetched.audioUrl);
      if (fetched.file === before.file) {
        this.update({ narrationMessage: failure + MESSAGES.previousKept });
        return false;
      }
      this.update({ narrationMessage: MESSAGES.recovered });
      return true;
    } catch {
      if (this.shell.controller.isCurrent(ticket)) this.update({ narrationMessage: failure + MESSAGES.unconfirmed });
      return false;
    }
  }

  // The clearing of local data: the slot empties and the page is told what
  // the backend may now delete.
  releaseLocalData = (): HeldBackendFiles => {
    const held: HeldBackendFiles = {
      narrationSessionId: this.slot.narrationSession?.sessionId ?? null,
      outputs: this.slot.audioUrl ? [this.slot.audioUrl] : [],
    };
    this.update({ audioUrl: null, narrationSession: null, narrationMessage: null, regeneratingSegmentIndex: null });
    return held;
  };
}
