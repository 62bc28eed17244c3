// What the first emotion page keeps in the browser database: its form, its
// history with the audio itself, and the humanization review. Every value
// read back is repaired field by field; what cannot be repaired is dropped.

import type { CloudGenerationRecord, CloudRecovery, CloudSegment } from '../gemini/speech/cloudGenerationRecord';
import { geminiVoices } from '../gemini/voices/cloudVoices';
import { directionPresets } from '../gemini/speech/directionPresets';
import {
  defaultEmotionTtsForm,
  defaultHumanizationOptions,
  type EmotionTtsForm,
  type HumanizationOptions,
} from '../gemini/speech/emotionTtsForm';
import { EMOTION_FORM_ENTRY, EMOTION_HISTORY_ENTRY, EMOTION_REVIEW_ENTRY } from '../lib/storageKeys';
import { readAppData, readAppDataAfterWrites, updateAppData, writeAppData } from '../lib/uiDatabase';
import { MAX_HISTORY_RECORDS } from './historyRecords';
import type { HumanizationReview } from './humanizationReview';

export const ALLOWED_MODELS: readonly string[] = Object.freeze(['gemini-3.1-flash-tts-preview']);

type Entry = Record<string, unknown>;
const isEntry = (value: unknown): value is Entry =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isText = (value: unknown): value is string => typeof value === 'string';
const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isLevel = (value: unknown): value is 1 | 2 | 3 => value === 1 || value === 2 || value === 3;

const voiceNames = new Set(geminiVoices.map((voice) => voice.name));
const directionIds = new Set([...directionPresets.map((preset) => preset.id), 'custom']);

type FormCheck = (value: unknown) => boolean;
const booleanField: FormCheck = (value) => typeof value === 'boolean';
const formChecks: Record<keyof EmotionTtsForm, FormCheck> = {
  text: isText,
  // the empty text stands for no voice
  voice: (value) => value === '' || (isText(value) && voiceNames.has(value)),
  model: (value) => isText(value) && ALLOWED_MODELS.includes(value),
  temperature: (value) => isFiniteNumber(value) && value >= 0 && value <= 2,
  enableHumanization: booleanField,
  enableCreativeAI: booleanField,
  creativityLevel: isLevel,
  addPauses: booleanField,
  addHesitations: booleanField,
  addConversational: booleanField,
  directionPromptId: (value) => isText(value) && directionIds.has(value),
  customDirectionPrompt: isText,
};

// Fields the form does not know pass through; a known field of the wrong
// kind or range takes its default, so a damaged record never sticks.
export function restoreEmotionTtsForm(stored: unknown): EmotionTtsForm {
  const form = defaultEmotionTtsForm();
  if (!isEntry(stored)) return form;
  const fields: Entry = { ...stored };
  delete fields.downloadFormat;
  const restored: Entry = { ...fields, ...form };
  for (const [field, check] of Object.entries(formChecks)) {
    if (check(fields[field])) restored[field] = fields[field];
  }
  return restored as unknown as EmotionTtsForm;
}

function restoreHumanization(value: unknown): HumanizationOptions {
  if (!isEntry(value)) return defaultHumanizationOptions();
  const flags = ['enableHumanization', 'enableCreativeAI', 'addPauses', 'addHesitations', 'addConversational'] as const;
  if (!flags.every((flag) => typeof value[flag] === 'boolean') || !isLevel(value.creativityLevel))
    return defaultHumanizationOptions();
  return value as unknown as HumanizationOptions;
}

// What each page accepts of a stored record: its speech models, the one a
// record of another model is shown with, and the smallest audio it plays.
export interface HistoryRules {
  models: readonly string[];
  fallbackModel: string;
  minAudioBytes: number;
}

export const emotionHistoryRules: HistoryRules = Object.freeze({
  models: ALLOWED_MODELS,
  fallbackModel: ALLOWED_MODELS[0],
  minAudioBytes: 1,
});

const isSoundBlob = (value: unknown, rules: HistoryRules): value is Blob =>
  value instanceof Blob && value.size >= rules.minAudioBytes;

function soundSegments(value: unknown, rules: HistoryRules): value is { index: number; text: string; blob: Blob }[] {
  return (
    Array.isArray(value) &&
    value.every(
      (item, position) =>
        isEntry(item) && item.index === position && isText(item.text) && isSoundBlob(item.blob, rules),
    )
  );
}

function soundRecovery(value: unknown, segments: unknown, rules: HistoryRules): value is CloudRecovery {
  if (!isEntry(value)) return false;
  const { failedSegmentIndex, segmentPlan, errorMessage } = value;
  return (
    typeof failedSegmentIndex === 'number' &&
    Number.isInteger(failedSegmentIndex) &&
    failedSegmentIndex > 0 &&
    Array.isArray(segmentPlan) &&
    segmentPlan.every(isText) &&
    segmentPlan.length > failedSegmentIndex &&
    isText(errorMessage) &&
    soundSegments(segments, rules) &&
    segments.length === failedSegmentIndex
  );
}

// One stored history entry back into a record with fresh playback URLs, or
// nothing when it is not a record at all.
export function restoreHistoryEntry(
  stored: unknown,
  rules: HistoryRules = emotionHistoryRules,
): CloudGenerationRecord | null {
  if (!isEntry(stored) || !isText(stored.id) || !isText(stored.text)) return null;
  const { blob, segments, recovery, ...fields } = stored;
  delete fields.url;
  const hasSound = stored.audioUnavailable !== true && isSoundBlob(blob, rules);
  const keepRecovery = soundRecovery(recovery, segments, rules);
  const keepSegments = keepRecovery || (recovery == null && soundSegments(segments, rules));
  const record: Entry = {
    ...fields,
    humanization: restoreHumanization(stored.humanization),
    voice: isText(stored.voice) && stored.voice.trim() !== '' ? stored.voice : 'Voz anterior',
    model: isText(stored.model) && rules.models.includes(stored.model) ? stored.model : rules.fallbackModel,
    temperature: isFiniteNumber(stored.temperature) ? stored.temperature : 1,
    createdAt: isFiniteNumber(stored.createdAt) && stored.createdAt > 0 ? stored.createdAt : 0,
    directionPrompt: isText(stored.directionPrompt) ? stored.directionPrompt : '',
    blob: hasSound ? blob : new Blob([], { type: 'audio/wav' }),
    url: hasSound ? URL.createObjectURL(blob) : '',
    audioUnavailable: !hasSound,
  };
  if (keepSegments && soundSegments(segments, rules)) {
    record.segments = segments.map((segment): CloudSegment => ({ ...segment, url: URL.createObjectURL(segment.blob) }));
  } else {
    delete record.segments;
  }
  if (keepRecovery) record.recovery = recovery;
  else delete record.recovery;
  return record as unknown as CloudGenerationRecord;
}

// A record as it is stored: no playback URL, the audio only when it has sound.
export function toStoredRecord(record: CloudGenerationRecord): Entry {
  const { blob, segments, ...fields } = record;
  const hasSound = record.audioUnavailable !== true && isSoundBlob(blob, emotionHistoryRules);
  const stored: Entry = { ...fields, audioUnavailable: !hasSound };
  delete stored.url;
  if (hasSound) stored.blob = blob;
  if (Array.isArray(segments))
    stored.segments = segments.map(({ index, text, blob: audio }) => ({ index, text, blob: audio }));
  return stored;
}

export function restoreHumanizationReview(stored: unknown): HumanizationReview | null {
  if (!isEntry(stored) || !isText(stored.sourceText) || !isText(stored.settingsSignature) || !isText(stored.text))
    return null;
  return { sourceText: stored.sourceText, settingsSignature: stored.settingsSignature, text: stored.text };
}

export async function loadEmotionTtsForm(): Promise<EmotionTtsForm> {
  const stored = await readAppData(EMOTION_FORM_ENTRY);
  return stored === null ? defaultEmotionTtsForm() : restoreEmotionTtsForm(stored);
}

export const saveEmotionTtsForm = (form: EmotionTtsForm) => writeAppData(EMOTION_FORM_ENTRY, { ...form });

export async function loadEmotionTtsHistory(): Promise<CloudGenerationRecord[]> {
  const stored = await readAppDataAfterWrites(EMOTION_HISTORY_ENTRY);
  if (!Array.isArray(stored)) return [];
  return stored
    .map((entry) => restoreHistoryEntry(entry))
    .filter((record): record is CloudGenerationRecord => record !== null);
}

export const saveEmotionTtsHistory = (history: readonly CloudGenerationRecord[]) =>
  writeAppData(EMOTION_HISTORY_ENTRY, history.slice(0, MAX_HISTORY_RECORDS).map(toStoredRecord));

export const loadHumanizationReview = async () => restoreHumanizationReview(await readAppData(EMOTION_REVIEW_ENTRY));

export const saveHumanizationReview = (review: HumanizationReview | null) =>
  writeAppData(EMOTION_REVIEW_ENTRY, review ? { ...review } : null);

// A result that arrives after the page has closed goes into the list as it
// is stored at that moment, read inside the entry's write chain.
export function saveLateHistoryRecord(record: CloudGenerationRecord, mode: 'add' | 'replace'): Promise<void> {
  return updateAppData(EMOTION_HISTORY_ENTRY, (stored) => {
    const list = Array.isArray(stored) ? stored : [];
    const entry = toStoredRecord(record);
    if (mode === 'add') return [entry, ...list].slice(0, MAX_HISTORY_RECORDS);
    return list.map((each) => (isEntry(each) && each.id === record.id ? entry : each));
  });
}
