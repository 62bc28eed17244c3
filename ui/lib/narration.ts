// Generation replies and narrations: a produced audio file, optionally split
// by the backend into segments that can be regenerated one by one.

import type { BackendClient } from './backendClient';
import { buildBackendHttpUrl } from './backendClient';
import { readReplyJson } from './backendReplies';
import { asObject, finiteOr, textOr } from './jsonValues';

export interface NarrationSegment {
  index: number;
  text: string;
  file: string;
  duration_seconds: number;
  // where the page plays the segment from
  url: string;
}

export interface Narration {
  session_id: string;
  file: string;
  segments: NarrationSegment[];
  created_at: number;
  updated_at: number;
  url: string;
}

export interface GenerationResult {
  file: string;
  narration: Narration | null;
  url: string;
}

function readSegment(value: unknown, position: number): NarrationSegment | null {
  const object = asObject(value);
  if (!object) return null;
  const file = textOr(object.file).trim();
  const text = textOr(object.text);
  if (file === '' || text.trim() === '') return null;
  return {
    index: Math.max(0, Math.trunc(finiteOr(object.index, position))),
    text,
    file,
    duration_seconds: Math.max(0, finiteOr(object.duration_seconds)),
    url: buildBackendHttpUrl(file),
  };
}

// A narration with one unusable segment is unusable as a whole.
export function readNarration(value: unknown): Narration | null {
  const object = asObject(value);
  if (!object) return null;
  const sessionId = textOr(object.session_id).trim();
  const file = textOr(object.file).trim();
  if (sessionId === '' || file === '' || !Array.isArray(object.segments) || object.segments.length === 0) return null;
  const segments = object.segments.map(readSegment);
  if (segments.some((segment) => segment === null)) return null;
  return {
    session_id: sessionId,
    file,
    segments: segments as NarrationSegment[],
    created_at: finiteOr(object.created_at),
    updated_at: finiteOr(object.updated_at),
    url: buildBackendHttpUrl(file),
  };
}

export function readGenerationResult(value: unknown): GenerationResult {
  const object = asObject(value) ?? {};
  let narration: Narration | null = null;
  if (object.narration !== undefined && object.narration !== null) {
    narration = readNarration(object.narration);
    if (!narration) throw new Error('O backend retornou uma narração inválida.');
  }
  const file = narration ? narration.file : textOr(object.file).trim();
  if (file === '') throw new Error('O backend não retornou o arquivo de áudio gerado.');
  return { file, narration, url: narration ? narration.url : buildBackendHttpUrl(file) };
}

// GET /generate/narration/{session_id}
export async function fetchNarration(client: BackendClient, sessionId: string, signal?: AbortSignal): Promise<Narration> {
  const response = await client.fetch(`/generate/narration/${encodeURIComponent(sessionId)}`, { signal });
  if (!response.ok) throw new Error(`Não foi possível consultar a narração (HTTP ${response.status}).`);
  let body: unknown = null;
  try {
    body = await readReplyJson(response);
  } catch {
    // an unreadable body is no narration
  }
  const narration = readNarration(asObject(body)?.narration);
  if (!narration || narration.session_id !== sessionId) throw new Error('O backend não retornou a narração solicitada.');
  return narration;
}
