// The voices the text-to-speech tab speaks with: the backend's packaged
// voices and the user's saved ones, their gender filter and their previews.

import type { VoiceFilter } from '../lib/appPreferences';
import { buildBackendHttpUrl, type BackendClient } from '../lib/backendClient';
import { readUserPresets, readVoiceNames, type UserPreset } from '../lib/backendRecords';
import { readReplyJson } from '../lib/backendReplies';

export type VoiceSource = 'pack' | 'user';
export type VoiceGender = 'F' | 'M';

// Choosing a packaged voice sets the speed it sounds best at.
export const PACKAGED_VOICE_SPEED = 1.5;

const FEMALE_FIRST_NAMES: ReadonlySet<string> = new Set([
  'Ana',
  'Beatriz',
  'Fernanda',
  'Helena',
  'Isabela',
  'Juliana',
  'Larissa',
  'Leticia',
  'Mariana',
  'Patricia',
  'Priscila',
  'Renata',
  'Sofia',
  'Xana',
]);

// By the first name, exactly as written.
export function voiceGender(name: string): VoiceGender {
  const blank = name.indexOf(' ');
  return FEMALE_FIRST_NAMES.has(blank === -1 ? name : name.slice(0, blank)) ? 'F' : 'M';
}

export const genderSymbol = (name: string) => (voiceGender(name) === 'F' ? '♀' : '♂');

// The packaged voices a filter shows; "minhas" shows saved voices instead.
export function filterPackagedVoices(voices: readonly string[], filter: Exclude<VoiceFilter, 'minhas'>): string[] {
  return filter === 'todos' ? [...voices] : voices.filter((name) => voiceGender(name) === filter);
}

async function getJson(client: BackendClient, path: string): Promise<unknown> {
  const response = await client.fetch(path);
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return readReplyJson(response);
}

export async function loadPackagedVoices(client: BackendClient): Promise<string[]> {
  return readVoiceNames(await getJson(client, '/voices'));
}

export async function loadUserPresets(client: BackendClient): Promise<UserPreset[]> {
  return readUserPresets(await getJson(client, '/presets'));
}

export async function deleteUserPreset(client: BackendClient, name: string): Promise<void> {
  const response = await client.fetch(`/presets/${encodeURIComponent(name)}`, { method: 'DELETE' });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
}

// Saved voices' previews carry "-MV." in their file name.
export const isSavedVoicePreview = (file: string) => file.includes('-MV.');

// Where a preview plays from. A packaged voice is heard at the current
// pitch; a saved voice's preview is played as it was made.
export function voicePreviewUrl(file: string, pitchShift: number): string {
  const encoded = encodeURIComponent(file);
  if (isSavedVoicePreview(file)) return buildBackendHttpUrl(`/user-voice-previews/${encoded}`);
  if (pitchShift !== 0) return buildBackendHttpUrl(`/pitch-preview?file=${encoded}&pitch_shift=${String(pitchShift)}`);
  return buildBackendHttpUrl(`/voice-previews/${encoded}`);
}

// The identifier and file a saved voice's card plays.
export function savedVoicePreview(previewFile: string): { id: string; file: string } {
  return { id: previewFile.replace('.wav', ''), file: previewFile };
}
