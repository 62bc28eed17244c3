// The second emotion page's settings as they live in local storage. Each
// field read back is checked on its own and falls back to its default, so
// one damaged field never costs the others.

import { directionPresets } from '../../gemini/speech/directionPresets';
import {
  defaultHumanizationOptions,
  type CreativityLevel,
  type HumanizationOptions,
} from '../../gemini/speech/emotionTtsForm';
import { isGemini38TtsModel } from '../../gemini/geminiSpeech';
import { VOICE_ID_PATTERN, isValidVoiceId } from '../../gemini/voices/geminiVoiceCatalogue';
import { asObject, parseJson } from '../../lib/jsonValues';
import { readStoredText, writeStoredText } from '../../lib/localStore';
import { EMOTION2_SETTINGS_KEY } from '../../lib/storageKeys';

export interface Emotion2Settings extends HumanizationOptions {
  model: string;
  // a voice id, or "custom" while the user types one
  voice: string;
  customVoiceId: string;
  // the key position of the project used for catalogue and project voices
  voiceProjectIndex: number;
  directionPromptId: string;
  customDirectionPrompt: string;
}

export const emotion2Models = Object.freeze(['gemini-3.8-flash-lite-tts', 'gemini-3.8-flash-tts'] as const);

export const CUSTOM_VOICE_ID_LIMIT = 200;
export const CUSTOM_DIRECTION_LIMIT = 600;
const STORED_DIRECTION_LIMIT = 2000;

// The catalogue checks its ids by the same pattern.
export { VOICE_ID_PATTERN, isValidVoiceId };

export function defaultEmotion2Settings(): Emotion2Settings {
  return {
    model: 'gemini-3.8-flash-lite-tts',
    voice: 'Kore',
    customVoiceId: '',
    voiceProjectIndex: 0,
    directionPromptId: 'none',
    customDirectionPrompt: '',
    ...defaultHumanizationOptions(),
  };
}

const directionIds = new Set([...directionPresets.map((preset) => preset.id), 'custom']);
const isText = (value: unknown): value is string => typeof value === 'string';
const isIndex = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;

export function restoreEmotion2Settings(stored: unknown): Emotion2Settings {
  const defaults = defaultEmotion2Settings();
  const fields = asObject(stored);
  if (fields === null) return defaults;
  // Older versions kept the direction as one free text under "style".
  const legacy = isText(fields.style) ? fields.style.slice(0, STORED_DIRECTION_LIMIT) : '';
  const humanize = fields.enableHumanization === true;
  const level = fields.creativityLevel;
  return {
    model: isText(fields.model) && isGemini38TtsModel(fields.model) ? fields.model : defaults.model,
    voice: isText(fields.voice) && isValidVoiceId(fields.voice) ? fields.voice : defaults.voice,
    customVoiceId: isText(fields.customVoiceId) ? fields.customVoiceId.slice(0, CUSTOM_VOICE_ID_LIMIT) : '',
    voiceProjectIndex: isIndex(fields.voiceProjectIndex) ? fields.voiceProjectIndex : 0,
    directionPromptId:
      isText(fields.directionPromptId) && directionIds.has(fields.directionPromptId)
        ? fields.directionPromptId
        : legacy !== ''
          ? 'custom'
          : 'none',
    customDirectionPrompt: isText(fields.customDirectionPrompt)
      ? fields.customDirectionPrompt.slice(0, STORED_DIRECTION_LIMIT)
      : legacy,
    enableHumanization: humanize,
    enableCreativeAI: humanize && fields.enableCreativeAI === true,
    creativityLevel: level === 1 || level === 3 ? (level as CreativityLevel) : 2,
    addPauses: fields.addPauses !== false,
    addHesitations: fields.addHesitations !== false,
    addConversational: fields.addConversational !== false,
  };
}

export function loadEmotion2Settings(storage?: Storage | null): Emotion2Settings {
  return restoreEmotion2Settings(parseJson(readStoredText(EMOTION2_SETTINGS_KEY, storage)));
}

// Raises when the storage refuses the write; the page shows its notice.
export function saveEmotion2Settings(settings: Emotion2Settings, storage?: Storage | null): void {
  writeStoredText(EMOTION2_SETTINGS_KEY, JSON.stringify(settings), storage);
}
