// The voice-design mode's flow: the backend speaks the base phrase once with
// the instruction made from the attributes, the user listens, and the result
// is saved among the user's voices. The creation runs under its own abort
// controller, beside any generation of the other modes; a run that has been
// replaced by a newer one changes nothing of the newer one's state.

import { buildBackendHttpUrl, isAbortError, toBackendPath, type BackendClient } from '../../lib/backendClient';
import type { UserPreset } from '../../lib/backendRecords';
import { readReplyJsonOrEmpty, replyDetail } from '../../lib/backendReplies';
import { createGenerationId, requestGenerationCancel } from '../../lib/generationController';
import type { GenerationSettings } from '../generationSettings';
import { isModelProfileId, type ModelProfileId } from '../../lib/modelProfiles';
import { BACKEND_UNREACHABLE_MESSAGE, type ModelReadiness } from '../../models/modelReadiness';
import { failureText } from '../../lib/networkFailure';
import {
  DEFAULT_DESIGN_PHRASE,
  DEFAULT_PHRASE_SOURCE,
  DEFAULT_PHRASE_TEMPLATE,
  fetchDesignPhraseTemplate,
  keepUsablePhrase,
  renderDesignPhrase,
  type DesignPhrase,
} from './designPhrase';
import { deleteTemporaryOutput, type HeldBackendFiles } from '../generationOutputs';
import { GENERATION_ID_HEADER, readGenerationReply } from '../generationRequests';
import type { GenerationTimers } from '../generationTimers';
import { ModeStore } from '../modeStore';
import { readGenerationResult } from '../narrationSession';
import {
  buildVoiceDesignDescription,
  buildVoiceDesignInstruct,
  DEFAULT_VOICE_DESIGN_ATTRIBUTES,
  overlayAttributes,
  type VoiceDesignAttribute,
  type VoiceDesignAttributes,
} from './voiceDesignAttributes';
import { waitForAudioReady } from '../waitForAudioReady';

export const VOICE_DESIGN_TIMER = 'voiceDesign';

export const MESSAGES = {
  noName: 'Digite um nome para a voz.',
  noPhrase: 'Nao foi possivel montar a frase-base para este idioma.',
  modelUnavailable: 'Modelo indisponivel para criar voz agora.',
  cancelled: 'Criacao de voz cancelada.',
  failed: 'Falha ao criar voz.',
  connectionLost:
    'A conexao com o backend local foi interrompida durante a criacao da voz. Aguarde ele ficar pronto e tente novamente.',
  ready: 'Audio-base pronto para salvar em Minhas Vozes.',
  createFirst: 'Crie a voz antes de salvar o template.',
} as const;

export const savedMessage = (name: string) => `Template "${name}" salvo em Minhas Vozes.`;
export const reopenedMessage = (name: string) => `Template "${name}" reaberto.`;
export const saveFailedMessage = (failure: unknown) =>
  `Falha ao salvar: ${failureText(failure, BACKEND_UNREACHABLE_MESSAGE)}`;

export interface VoiceDesignState extends DesignPhrase {
  name: string;
  attributes: VoiceDesignAttributes;
  isPreparing: boolean;
  isGenerating: boolean;
  audioUrl: string | null;
  error: string | null;
  saveMessage: string | null;
  isSaving: boolean;
}

export const INITIAL_VOICE_DESIGN: VoiceDesignState = {
  name: '',
  attributes: DEFAULT_VOICE_DESIGN_ATTRIBUTES,
  ...DEFAULT_DESIGN_PHRASE,
  isPreparing: false,
  isGenerating: false,
  audioUrl: null,
  error: null,
  saveMessage: null,
  isSaving: false,
};

// The chosen language's entry of the language list, as far as the design
// reads it.
export interface DesignLanguageEntry {
  label: string;
  name?: string;
  code?: string;
}

// What the page holds, besides this mode's own state, when a voice is made
// or saved.
export interface VoiceDesignChoice {
  language: string;
  languageOption: DesignLanguageEntry | null;
  modelProfile: string;
  settings: GenerationSettings;
}

export interface VoiceDesignTexts {
  phrase: string;
  instruct: string;
  description: string;
}

export function voiceDesignTexts(
  state: VoiceDesignState,
  { language, languageOption }: Pick<VoiceDesignChoice, 'language' | 'languageOption'>,
): VoiceDesignTexts {
  return {
    phrase: renderDesignPhrase(state.phraseTemplate, state.name),
    instruct: buildVoiceDesignInstruct(
      state.attributes,
      languageOption?.name || language,
      languageOption?.code || state.languageCode,
    ),
    description: buildVoiceDesignDescription(state.attributes, languageOption?.label || language),
  };
}

export function creationBody(state: VoiceDesignState, choice: VoiceDesignChoice) {
  const texts = voiceDesignTexts(state, choice);
  const { settings } = choice;
  return {
    text: texts.phrase,
    instruct: texts.instruct,
    model_profile: choice.modelProfile,
    ggml_backend: settings.ggml_backend,
    lang: choice.language,
    speed: 1,
    num_step: settings.num_step,
    audio_chunk_duration: settings.audio_chunk_duration,
    audio_chunk_threshold: settings.audio_chunk_threshold,
    pitch_shift: 0,
    guidance_scale: settings.guidance_scale,
  };
}

export function saveBody(state: VoiceDesignState, choice: VoiceDesignChoice, audioUrl: string) {
  const texts = voiceDesignTexts(state, choice);
  return {
    name: state.name.trim(),
    description: texts.description,
    generated_file: toBackendPath(audioUrl),
    ref_text: texts.phrase,
    language: choice.language,
    language_label: choice.languageOption?.label || choice.language,
    language_code: state.languageCode,
    instruct: texts.instruct,
    attributes: state.attributes,
    model_profile: choice.modelProfile,
    base_text: texts.phrase,
    phrase_template: state.phraseTemplate,
    phrase_source: state.phraseSource,
  };
}

// The preview of a saved design, as the backend serves it.
export const savedDesignPreviewFile = (previewFile: string) =>
  `/user-voice-previews/${encodeURIComponent(previewFile)}`;

export interface VoiceDesignShell {
  client: BackendClient;
  timers: GenerationTimers;
  checkModelReadiness: () => Promise<ModelReadiness>;
  openModelSetup: () => void;
  // the text-to-speech tab's voice and saved voices
  selectUserVoice: (name: string) => void;
  reloadUserPresets: () => Promise<void>;
  // what a reopened design sets outside this mode's state
  showVoiceDesignMode: () => void;
  setLanguage: (language: string) => void;
  selectModelProfile: (profile: ModelProfileId) => void;
  defaultLanguage: () => string;
  waitForAudio?: (audioUrl: string) => Promise<void>;
}

interface CreationRun {
  controller: AbortController;
  id: string;
}

export class VoiceDesign extends ModeStore<VoiceDesignState> {
  private run: CreationRun | null = null;
  private previousAudioUrl: string | null = null;
  private phraseLoad: AbortController | null = null;
  // the language whose template was last loaded
  private templateLanguage: string | null = null;
  private readonly waitForAudio: (audioUrl: string) => Promise<void>;

  constructor(private readonly shell: VoiceDesignShell) {
    super(INITIAL_VOICE_DESIGN);
    this.waitForAudio = shell.waitForAudio ?? ((audioUrl) => waitForAudioReady(audioUrl));
  }

  private isCurrent(run: CreationRun) {
    return this.run === run;
  }

  setName = (name: string) => this.update({ name });

  setVoiceDesignAttribute = (attribute: VoiceDesignAttribute, value: string) =>
    this.update({ attributes: { ...this.getState().attributes, [attribute]: value } });

  createDesignedVoice = async (choice: VoiceDesignChoice): Promise<void> => {
    if (this.getState().name.trim() === '') {
      this.update({ error: MESSAGES.noName });
      return;
    }
    if (this.getState().phraseTemplate.trim() === '') {
      this.update({ error: MESSAGES.noPhrase });
      return;
    }
    const run: CreationRun = { controller: new AbortController(), id: createGenerationId() };
    this.run?.controller.abort();
    this.run = run;
    const { signal } = run.controller;
    this.update({ isPreparing: true, error: null, saveMessage: null });
    try {
      const readiness = await this.shell.checkModelReadiness();
      if (signal.aborted) return;
      if (!readiness.ok) {
        this.update({ error: readiness.message || MESSAGES.modelUnavailable });
        if (readiness.shouldOpenModelSetup) this.shell.openModelSetup();
        return;
      }
      await this.generate(run, choice);
    } finally {
      if (this.isCurrent(run)) {
        this.run = null;
        this.update({ isPreparing: false });
      }
    }
  };

  private async generate(run: CreationRun, choice: VoiceDesignChoice) {
    const { client, timers } = this.shell;
    const { signal } = run.controller;
    if (this.previousAudioUrl) deleteTemporaryOutput(client, this.previousAudioUrl);
    this.previousAudioUrl = null;
    timers.start(VOICE_DESIGN_TIMER);
    this.update({ isGenerating: true, audioUrl: null });
    let succeeded = false;
    try {
      const response = await client.fetchWithLocalFallback('/generate/design', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', [GENERATION_ID_HEADER]: run.id },
        body: JSON.stringify(creationBody(this.getState(), choice)),
        signal,
      });
      const body = await readGenerationReply(response, MESSAGES.failed);
      if (signal.aborted) return;
      const { audioUrl } = readGenerationResult(body);
      await this.waitForAudio(buildBackendHttpUrl(audioUrl));
      if (signal.aborted) return;
      this.previousAudioUrl = audioUrl;
      this.update({ audioUrl, saveMessage: MESSAGES.ready });
      succeeded = true;
    } catch (failure) {
      if (this.isCurrent(run)) this.update({ error: creationError(failure) });
    } finally {
      if (this.isCurrent(run)) {
        timers.stop(VOICE_DESIGN_TIMER, succeeded);
        this.update({ isGenerating: false });
      }
    }
  }

  // The run ends by itself once its request, check or wait comes back.
  cancelDesignedVoice = (): void => {
    if (this.run) void requestGenerationCancel(this.shell.client, this.run.id);
    this.run?.controller.abort();
    this.shell.timers.stop(VOICE_DESIGN_TIMER, false);
    this.update({ isGenerating: false, isPreparing: false });
  };

  saveDesignedVoice = async (choice: VoiceDesignChoice): Promise<void> => {
    const { audioUrl } = this.getState();
    if (!audioUrl) {
      this.update({ saveMessage: MESSAGES.createFirst });
      return;
    }
    const body = saveBody(this.getState(), choice, audioUrl);
    this.update({ isSaving: true, saveMessage: null });
    try {
      const response = await this.shell.client.fetch('/presets/voice-design', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      if (!response.ok) throw new Error(replyDetail(await readReplyJsonOrEmpty(response)));
      this.update({ saveMessage: savedMessage(body.name) });
      this.shell.selectUserVoice(body.name);
      await this.shell.reloadUserPresets();
    } catch (failure) {
      this.update({ saveMessage: saveFailedMessage(failure) });
    } finally {
      this.update({ isSaving: false });
    }
  };

  reopenVoiceDesignPreset = (preset: UserPreset): void => {
    const design = preset.voice_design;
    if (!design) return;
    // the saved phrase is newer than any template still on its way
    this.phraseLoad?.abort();
    this.shell.showVoiceDesignMode();
    this.shell.setLanguage(design.language || this.shell.defaultLanguage());
    this.update({
      name: preset.name,
      attributes: overlayAttributes(design.attributes),
      phraseTemplate: design.phrase_template || DEFAULT_PHRASE_TEMPLATE,
      phraseSource: design.phrase_source || DEFAULT_PHRASE_SOURCE,
      languageCode: design.language_code,
      audioUrl: preset.preview_file ? savedDesignPreviewFile(preset.preview_file) : null,
      saveMessage: reopenedMessage(preset.name),
      error: null,
    });
    this.shell.selectUserVoice(preset.name);
    if (isModelProfileId(design.model_profile)) this.shell.selectModelProfile(design.model_profile);
  };

  // A newer language aborts the older request, so a late reply for a
  // language no longer chosen never lands.
  loadDesignPhraseTemplate = async (language: string): Promise<void> => {
    this.phraseLoad?.abort();
    this.phraseLoad = null;
    if (language === '') return;
    const load = new AbortController();
    this.phraseLoad = load;
    try {
      const phrase = await fetchDesignPhraseTemplate(this.shell.client, language, load.signal);
      if (load.signal.aborted) return;
      this.templateLanguage = language;
      this.update(phrase);
    } catch (failure) {
      if (load.signal.aborted || isAbortError(failure)) return;
      console.warn('[Morvane] Falha ao carregar template de phrase para voice design:', failure);
      this.templateLanguage = null;
      this.update(keepUsablePhrase(this.getState()));
    } finally {
      if (this.phraseLoad === load) this.phraseLoad = null;
    }
  };

  // A template already in place for the language stays, and so does a
  // reopened design's phrase.
  ensureDesignPhraseTemplate = async (language: string): Promise<void> => {
    if (language !== this.templateLanguage) await this.loadDesignPhraseTemplate(language);
  };

  // The clearing of local data: the base audio goes, and the page is told
  // which temporary output the backend may delete.
  releaseLocalData = (): HeldBackendFiles => {
    const outputs = this.previousAudioUrl ? [this.previousAudioUrl] : [];
    this.previousAudioUrl = null;
    this.update({ audioUrl: null });
    return { narrationSessionId: null, outputs };
  };

  // Leaving the page: nothing of this mode answers afterwards.
  dispose = (): void => {
    this.phraseLoad?.abort();
    this.run?.controller.abort();
  };
}

function creationError(failure: unknown): string {
  return isAbortError(failure) ? MESSAGES.cancelled : failureText(failure, MESSAGES.connectionLost, MESSAGES.failed);
}
