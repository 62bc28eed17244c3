// The clone-saving mode's flow: a reference recording becomes a saved voice
// template, after an optional test of the voice on a short text. The test
// runs under its own abort controller and guard, beside any generation of
// the other modes; a test that has been replaced by a newer one changes
// nothing of the newer one's state.

import { buildBackendHttpUrl, isAbortError, toBackendPath, type BackendClient } from '../../lib/backendClient';
import { readReplyJsonOrEmpty, replyDetail } from '../../lib/backendReplies';
import { createGenerationId, requestGenerationCancel } from '../../lib/generationController';
import type { GenerationSettings } from '../generationSettings';
import { BACKEND_UNREACHABLE_MESSAGE, type ModelReadiness } from '../../models/modelReadiness';
import { failureText } from '../../lib/networkFailure';
import { downloadBackendAudio, type AudioFormat } from '../audioDownload';
import { deleteTemporaryOutput, type HeldBackendFiles } from '../generationOutputs';
import { cloneForm, GENERATION_ID_HEADER, readGenerationReply } from '../generationRequests';
import type { GenerationTimers } from '../generationTimers';
import { ModeStore } from '../modeStore';
import { readGenerationResult } from '../narrationSession';
import { waitForAudioReady } from '../waitForAudioReady';

export const CLONE_TEST_TIMER = 'design';

export const MESSAGES = {
  testWithoutReference: 'Selecione um áudio de referência primeiro.',
  blankTestText: 'Digite um texto para testar a voz.',
  modelUnavailable: 'Modelo indisponivel para teste no momento.',
  testCancelled: 'Previa cancelada. Ajuste as configuracoes e teste novamente.',
  testFailed: 'Falha ao gerar a previa.',
  testConnectionLost:
    'A conexao com o backend local foi interrompida durante o teste da voz. Aguarde ele ficar pronto e tente novamente.',
  noName: 'Digite um nome para o template.',
  saveWithoutReference: 'Selecione um áudio de referência.',
} as const;

export const templateSavedMessage = (name: string) => `✅ Template "${name}" salvo!`;
export const saveFailedMessage = (failure: unknown) => `❌ ${failureText(failure, BACKEND_UNREACHABLE_MESSAGE)}`;

export interface CloneSavingState {
  referenceAudio: File | null;
  referenceText: string;
  name: string;
  description: string;
  testText: string;
  saveMessage: string | null;
  testError: string | null;
  testAudioUrl: string | null;
  isPreparingTest: boolean;
  isTesting: boolean;
  isSaving: boolean;
}

export const INITIAL_CLONE_SAVING: CloneSavingState = {
  referenceAudio: null,
  referenceText: '',
  name: '',
  description: '',
  testText: '',
  saveMessage: null,
  testError: null,
  testAudioUrl: null,
  isPreparingTest: false,
  isTesting: false,
  isSaving: false,
};

// The save's fields, in the order the backend reads them.
export function templateForm(state: CloneSavingState, referenceAudio: File): FormData {
  const form = new FormData();
  form.append('name', state.name.trim());
  form.append('description', state.description.trim());
  const transcript = state.referenceText.trim();
  if (transcript !== '') form.append('ref_text', transcript);
  form.append('ref_audio', referenceAudio, referenceAudio.name);
  if (state.testAudioUrl) form.append('preview_path', toBackendPath(state.testAudioUrl));
  return form;
}

export interface CloneSavingShell {
  client: BackendClient;
  timers: GenerationTimers;
  checkModelReadiness: () => Promise<ModelReadiness>;
  openModelSetup: () => void;
  // the transcription of this mode's reference keeps its notices apart
  clearTranscriptionNotice: () => void;
  reloadUserPresets: () => Promise<void>;
  waitForAudio?: (audioUrl: string) => Promise<void>;
}

interface TestRun {
  controller: AbortController;
  id: string;
}

export class CloneSaving extends ModeStore<CloneSavingState> {
  private run: TestRun | null = null;
  private testInFlight = false;
  private previousTestAudio: string | null = null;
  private readonly waitForAudio: (audioUrl: string) => Promise<void>;

  constructor(private readonly shell: CloneSavingShell) {
    super(INITIAL_CLONE_SAVING);
    this.waitForAudio = shell.waitForAudio ?? ((audioUrl) => waitForAudioReady(audioUrl));
  }

  private isCurrent(run: TestRun) {
    return this.run === run;
  }

  setTemplateReference = (file: File | null) => {
    this.update(file ? { referenceAudio: file } : { referenceAudio: null, referenceText: '' });
    this.shell.clearTranscriptionNotice();
  };

  setReferenceText = (referenceText: string) => this.update({ referenceText });
  setName = (name: string) => this.update({ name });
  setDescription = (description: string) => this.update({ description });
  setTestText = (testText: string) => this.update({ testText });

  testClonedVoice = async (settings: GenerationSettings): Promise<void> => {
    if (this.testInFlight) return;
    const { referenceAudio, testText } = this.getState();
    if (!referenceAudio) {
      this.update({ testError: MESSAGES.testWithoutReference });
      return;
    }
    if (testText.trim() === '') {
      this.update({ testError: MESSAGES.blankTestText });
      return;
    }
    this.testInFlight = true;
    const run: TestRun = { controller: new AbortController(), id: createGenerationId() };
    this.run?.controller.abort();
    this.run = run;
    this.update({ isPreparingTest: true });
    try {
      const readiness = await this.shell.checkModelReadiness();
      if (run.controller.signal.aborted) return;
      if (!readiness.ok) {
        this.update({ testError: readiness.message || MESSAGES.modelUnavailable });
        if (readiness.shouldOpenModelSetup) this.shell.openModelSetup();
        return;
      }
      await this.generateTest(run, testText, referenceAudio, settings);
    } finally {
      if (this.isCurrent(run)) {
        this.run = null;
        this.testInFlight = false;
        this.update({ isPreparingTest: false });
      }
    }
  };

  private async generateTest(run: TestRun, text: string, referenceAudio: File, settings: GenerationSettings) {
    const { client, timers } = this.shell;
    const { signal } = run.controller;
    if (this.previousTestAudio) deleteTemporaryOutput(client, this.previousTestAudio);
    this.previousTestAudio = null;
    timers.start(CLONE_TEST_TIMER);
    this.update({ isTesting: true, testAudioUrl: null, testError: null });
    let succeeded = false;
    try {
      const response = await client.fetch('/generate/clone', {
        method: 'POST',
        headers: { [GENERATION_ID_HEADER]: run.id },
        body: cloneForm(text, referenceAudio, this.getState().referenceText, settings),
        signal,
      });
      const body = await readGenerationReply(response, MESSAGES.testFailed);
      if (signal.aborted) return;
      const { audioUrl } = readGenerationResult(body);
      await this.waitForAudio(buildBackendHttpUrl(audioUrl));
      if (signal.aborted) return;
      this.previousTestAudio = audioUrl;
      this.update({ testAudioUrl: audioUrl });
      succeeded = true;
    } catch (failure) {
      if (this.isCurrent(run))
        this.update({
          testError: isAbortError(failure)
            ? MESSAGES.testCancelled
            : failureText(failure, MESSAGES.testConnectionLost, MESSAGES.testFailed),
        });
    } finally {
      if (this.isCurrent(run)) {
        timers.stop(CLONE_TEST_TIMER, succeeded);
        this.update({ isTesting: false });
      }
    }
  }

  // Takes effect at once and frees the test for a new one; the run that
  // was stopped ends by itself once its request, check or wait comes back.
  cancelCloneTest = (): void => {
    if (this.run) void requestGenerationCancel(this.shell.client, this.run.id);
    this.run?.controller.abort();
    this.shell.timers.stop(CLONE_TEST_TIMER, false);
    this.testInFlight = false;
    this.update({ testError: MESSAGES.testCancelled, isTesting: false, isPreparingTest: false });
  };

  saveCloneTemplate = async (): Promise<void> => {
    const { referenceAudio } = this.getState();
    const name = this.getState().name.trim();
    if (name === '') {
      this.update({ saveMessage: MESSAGES.noName });
      return;
    }
    if (!referenceAudio) {
      this.update({ saveMessage: MESSAGES.saveWithoutReference });
      return;
    }
    const form = templateForm(this.getState(), referenceAudio);
    this.update({ isSaving: true, saveMessage: null });
    try {
      const response = await this.shell.client.fetch('/presets', { method: 'POST', body: form });
      if (!response.ok) throw new Error(replyDetail(await readReplyJsonOrEmpty(response)));
      // The test audio stays remembered, so the next test deletes it.
      this.update({
        saveMessage: templateSavedMessage(name),
        name: '',
        description: '',
        referenceAudio: null,
        referenceText: '',
        testText: '',
        testAudioUrl: null,
      });
      await this.shell.reloadUserPresets();
    } catch (failure) {
      this.update({ saveMessage: saveFailedMessage(failure) });
    } finally {
      this.update({ isSaving: false });
    }
  };

  // The mode draws no page alert, so a failed download shows where the
  // test's own messages do.
  downloadTestAudio = (format: AudioFormat): void => {
    const { testAudioUrl } = this.getState();
    if (!testAudioUrl) return;
    void downloadBackendAudio({
      sourceUrl: testAudioUrl,
      format,
      backendFetchWithLocalFallback: (path) => this.shell.client.fetchWithLocalFallback(path),
      buildBackendHttpUrl,
      onError: (message) => this.update({ testError: message }),
    });
  };

  // The clearing of local data: the reference and the test audio go, and
  // the page is told which temporary output the backend may delete.
  releaseLocalData = (): HeldBackendFiles => {
    const outputs = this.previousTestAudio ? [this.previousTestAudio] : [];
    this.previousTestAudio = null;
    this.update({ referenceAudio: null, referenceText: '', testAudioUrl: null });
    return { narrationSessionId: null, outputs };
  };

  // Leaving the page: nothing of this mode answers afterwards.
  dispose = (): void => {
    this.run?.controller.abort();
  };
}
