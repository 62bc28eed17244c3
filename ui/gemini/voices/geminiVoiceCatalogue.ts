// Google's voice catalogue for the 3.8 speech models: one page of the list,
// and a voice created from a description in the project of the key that asks.
// Both go through the global request queue and are never retried.

import { asObject, type JsonObject } from '../../lib/jsonValues';
import { wavHeader } from '../../audio/wav/wavFile';
import { geminiApiUrl, geminiHeaders } from '../geminiApi';
import { enqueueGeminiRequest } from '../geminiQueue';
import { GEMINI_NETWORK_MESSAGE, withoutKey } from '../geminiSpeech';

export interface CatalogueVoice {
  id: string;
  display_name?: string;
  description?: string;
  language_code?: string;
  gender?: string;
  accent?: string;
  // only in the answer to a creation
  sample_audio?: { data: string; mime_type?: string };
}

export interface GeminiVoicePage {
  voices: CatalogueVoice[];
  next_page_token?: string;
}

// What the panel needs to ask for the page after the last one loaded.
export interface NextVoicePage {
  pageToken: string;
  search: string;
  language: string;
  projectIndex: number;
}

export type CatalogueVoiceGender = 'female' | 'male' | 'neutral';

export interface CreateVoiceRequest {
  model: string;
  displayName: string;
  description: string;
  gender: CatalogueVoiceGender;
}

export const INVALID_VOICE_ID_MESSAGE = 'A API não retornou um ID de voz válido.';
const PAGE_SIZE = '50';

// Every id the page keeps, stores or puts in a file name matches this: an
// ASCII letter, then 1 to 199 ASCII letters, digits, "_" or "-".
export const VOICE_ID_PATTERN = /^[A-Za-z][A-Za-z0-9_-]{1,199}$/;

export function isValidVoiceId(id: unknown): id is string {
  return typeof id === 'string' && VOICE_ID_PATTERN.test(id);
}

// Voices created in or copied into a project speak only with that project's key.
export function isProjectVoice(id: string): boolean {
  return id.startsWith('voice_') || id.startsWith('voicekey_');
}

export function mergeVoicesById(first: readonly CatalogueVoice[], second: readonly CatalogueVoice[]): CatalogueVoice[] {
  const known = new Set(first.map((voice) => voice.id));
  return [...first, ...second.filter((voice) => !known.has(voice.id))];
}

export function voicesListUrl(search: string, pageToken: string, languageCode: string): string {
  const query = new URLSearchParams({ page_size: PAGE_SIZE });
  if (languageCode !== '') query.set('language_code', languageCode);
  if (search.trim() !== '') query.set('search', search.trim());
  if (pageToken !== '') query.set('page_token', pageToken);
  return `${geminiApiUrl('voices')}?${query}`;
}

const TEXT_FIELDS = ['display_name', 'description', 'language_code', 'gender', 'accent'] as const;

// Fields of another type than the page reads are left out; an id that is not
// a voice id leaves the whole entry out. The texts are shown: any that quotes
// the key asking loses it.
function readCatalogueVoice(value: unknown, apiKey: string): CatalogueVoice | null {
  const entry = asObject(value);
  const id = typeof entry?.id === 'string' ? withoutKey(entry.id, apiKey) : null;
  if (!entry || !isValidVoiceId(id)) return null;
  const voice: CatalogueVoice = { id };
  for (const field of TEXT_FIELDS)
    if (typeof entry[field] === 'string') voice[field] = withoutKey(entry[field], apiKey);
  const sample = asObject(entry.sample_audio);
  if (sample && typeof sample.data === 'string') {
    voice.sample_audio =
      typeof sample.mime_type === 'string' ? { data: sample.data, mime_type: sample.mime_type } : { data: sample.data };
  }
  return voice;
}

// A non-success answer fails with the API's message (a body that is not JSON
// then counts as one without a message); a success whose body is not JSON
// fails with the reader's error.
async function askVoicesApi(url: string, apiKey: string, init: RequestInit = {}): Promise<JsonObject> {
  const { status, ok, text } = await enqueueGeminiRequest(async () => {
    let response: Response;
    try {
      response = await fetch(url, { ...init, headers: geminiHeaders(apiKey, init.body !== undefined) });
    } catch (error) {
      if (!(error instanceof TypeError)) throw error;
      throw new Error(GEMINI_NETWORK_MESSAGE, { cause: error });
    }
    return { status: response.status, ok: response.ok, text: await response.text() };
  });
  if (!ok) {
    let message = '';
    try {
      const error = asObject(asObject(JSON.parse(text))?.error);
      if (typeof error?.message === 'string') message = error.message.trim();
    } catch {
      // no message to show
    }
    throw new Error(message !== '' ? withoutKey(message, apiKey) : `Gemini Voices retornou HTTP ${status}.`);
  }
  return asObject(JSON.parse(text)) ?? {};
}

export async function listGeminiVoices(
  apiKey: string,
  search = '',
  pageToken = '',
  languageCode = 'pt-BR',
): Promise<GeminiVoicePage> {
  const reply = await askVoicesApi(voicesListUrl(search, pageToken, languageCode), apiKey);
  const voices: CatalogueVoice[] = [];
  const seen = new Set<string>();
  for (const value of Array.isArray(reply.voices) ? reply.voices : []) {
    const voice = readCatalogueVoice(value, apiKey);
    if (!voice || seen.has(voice.id)) continue;
    seen.add(voice.id);
    delete voice.sample_audio;
    voices.push(voice);
  }
  const token = reply.next_page_token;
  return typeof token === 'string' && token !== '' ? { voices, next_page_token: token } : { voices };
}

export async function createGeminiVoice(apiKey: string, request: CreateVoiceRequest): Promise<CatalogueVoice> {
  // key order as the API documents it
  const body = {
    store: true,
    voice: {
      model: request.model,
      type: 'prompted',
      display_name: request.displayName.trim(),
      gender: request.gender,
      language_code: 'pt-BR',
      prompted: { input: request.description.trim() },
    },
  };
  const voice = readCatalogueVoice(
    await askVoicesApi(geminiApiUrl('voices'), apiKey, { method: 'POST', body: JSON.stringify(body) }),
    apiKey,
  );
  if (!voice || !voice.id.startsWith('voice_')) throw new Error(INVALID_VOICE_ID_MESSAGE);
  return voice;
}

// Base64 letters with at most two "=" of padding, in whole groups of four.
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;
// An audio type with its parameters, in the letters a type may hold.
const AUDIO_TYPE = /^audio\/[a-z0-9.+-]+(?:\s*;\s*[a-z0-9-]+=[a-z0-9.+-]+)*$/i;
const RAW_PCM16_TYPE = /^audio\/(?:l16|pcm)\b/i;
const RAW_PCM16_DEFAULT_RATE = 24_000;

function base64OfBytes(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(binary);
}

// Raw 16-bit samples cannot play by themselves: they get a WAV head at the
// rate their type names.
function rawPcm16AsWav(data: string, type: string): string | null {
  const samples = Uint8Array.from(atob(data), (char) => char.charCodeAt(0));
  if (samples.length === 0 || samples.length % 2 !== 0) return null;
  const rate = Number(/;\s*rate=(\d+)/i.exec(type)?.[1] ?? RAW_PCM16_DEFAULT_RATE) || RAW_PCM16_DEFAULT_RATE;
  const wav = new Uint8Array(44 + samples.length);
  wav.set(wavHeader(samples.length, rate, 1));
  wav.set(samples, 44);
  return base64OfBytes(wav);
}

// The created voice's sample as a playable address of its own audio type
// (WAV when it names none); data that is not valid Base64, or a type that is
// not an audio type, gives none, so nothing else reaches the address.
export function createdVoiceSampleUrl(voice: CatalogueVoice): string | null {
  const data = voice.sample_audio?.data;
  if (data === undefined || data === '' || data.length % 4 !== 0 || !BASE64.test(data)) return null;
  const type = voice.sample_audio?.mime_type?.trim() || 'audio/wav';
  if (!AUDIO_TYPE.test(type)) return null;
  if (!RAW_PCM16_TYPE.test(type)) return `data:${type};base64,${data}`;
  const wav = rawPcm16AsWav(data, type);
  return wav === null ? null : `data:audio/wav;base64,${wav}`;
}
