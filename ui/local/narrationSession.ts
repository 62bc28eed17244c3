// The backend's reply to a generation: the produced audio file, or a
// narration whose whole audio was assembled from segments that can be
// generated again one at a time.

import { keptBackendFile } from '../lib/backendAddress';
import type { BackendClient } from '../lib/backendClient';
import { readReplyJsonOrEmpty } from '../lib/backendReplies';
import { asObject, textOr } from '../lib/jsonValues';

export interface NarrationSegment {
  index: number;
  text: string;
  file: string;
  audioUrl: string;
  durationSeconds: number;
}

export interface NarrationSession {
  sessionId: string;
  file: string;
  audioUrl: string;
  segments: NarrationSegment[];
  createdAt: number;
  updatedAt: number;
}

export interface ReadGenerationResult {
  narration: NarrationSession | null;
  audioUrl: string;
}

// How a file of the reply is kept: as the backend named it, unless told.
export type UrlBuilder = (path: string) => string;

export const INVALID_NARRATION = 'O backend retornou uma narração inválida.';
export const MISSING_AUDIO_FILE = 'O backend não retornou o arquivo de áudio gerado.';

// A number, a numeric text, 0 for null or an empty text; anything else, or
// a reading that is not finite, gives the fallback.
function numericReading(value: unknown, fallback: number): number {
  const reading =
    value === null || value === ''
      ? 0
      : typeof value === 'number'
        ? value
        : typeof value === 'string'
          ? Number(value)
          : NaN;
  return Number.isFinite(reading) ? reading : fallback;
}

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// A path of the backend's that climbs out of its folder ("..", also
// percent-encoded) is no file of this reply: it would name another file to
// play, download or delete.
function backendFile(value: unknown): string {
  const file = textOr(value).trim();
  if (/^https?:\/\//i.test(file)) return file;
  return decoded(file).split(/[/\\]/).includes('..') ? '' : file;
}

function parseSegment(value: unknown, position: number, buildUrl: UrlBuilder): NarrationSegment | null {
  const object = asObject(value) ?? {};
  const file = backendFile(object.file);
  const text = textOr(object.text);
  if (file === '' || text.trim() === '') return null;
  return {
    index: Math.max(0, Math.trunc(numericReading(object.index, position))),
    text,
    file,
    audioUrl: buildUrl(file),
    durationSeconds: Math.max(0, numericReading(object.duration_seconds, 0)),
  };
}

// One unusable segment makes the whole narration unusable.
export function parseNarration(raw: unknown, buildUrl: UrlBuilder = keptBackendFile): NarrationSession | null {
  const object = asObject(raw);
  if (!object) return null;
  const sessionId = textOr(object.session_id).trim();
  const file = backendFile(object.file);
  if (sessionId === '' || file === '' || !Array.isArray(object.segments) || object.segments.length === 0) return null;
  const segments: NarrationSegment[] = [];
  for (const [position, value] of object.segments.entries()) {
    const segment = parseSegment(value, position, buildUrl);
    if (!segment) return null;
    segments.push(segment);
  }
  return {
    sessionId,
    file,
    audioUrl: buildUrl(file),
    segments,
    createdAt: numericReading(object.created_at, 0),
    updatedAt: numericReading(object.updated_at, 0),
  };
}

export function readGenerationResult(body: unknown, buildUrl: UrlBuilder = keptBackendFile): ReadGenerationResult {
  const object = asObject(body) ?? {};
  let narration: NarrationSession | null = null;
  if (object.narration !== undefined && object.narration !== null) {
    narration = parseNarration(object.narration, buildUrl);
    if (!narration) throw new Error(INVALID_NARRATION);
  }
  const file = narration ? narration.file : backendFile(object.file);
  if (file === '') throw new Error(MISSING_AUDIO_FILE);
  return { narration, audioUrl: narration ? narration.audioUrl : buildUrl(file) };
}

// The narration's players on the backend's current address.
export function drawnNarration(narration: NarrationSession, fileUrl: (file: string) => string): NarrationSession {
  return {
    ...narration,
    audioUrl: fileUrl(narration.audioUrl),
    segments: narration.segments.map((segment) => ({ ...segment, audioUrl: fileUrl(segment.audioUrl) })),
  };
}

// GET /generate/narration/{sessionId}: what the backend holds now.
export async function fetchNarration(
  client: BackendClient,
  sessionId: string,
  signal?: AbortSignal,
): Promise<NarrationSession> {
  const response = await client.fetch(`/generate/narration/${encodeURIComponent(sessionId)}`, { signal });
  if (!response.ok) throw new Error(`Não foi possível consultar a narração (HTTP ${response.status}).`);
  const narration = parseNarration(asObject(await readReplyJsonOrEmpty(response))?.narration);
  if (!narration || narration.sessionId !== sessionId) throw new Error('O backend não retornou a narração solicitada.');
  return narration;
}

// Minutes and two-digit seconds of a segment, to the nearest second.
export function formatSegmentDuration(seconds: number): string {
  const whole = Math.max(0, Math.round(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
