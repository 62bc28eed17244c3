#!/usr/bin/env node
// A stand-in for the Gemini API (v1beta) on the loopback address, for tests:
// the routes the interface calls, answered in the shapes it reads, with real
// 24 kHz 16-bit speech, faults scripted through a control route, and a timed
// record of every request. Node only, no packages. See README.md.

import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { performance } from 'node:perf_hooks';

const SAMPLE_RATE = 24_000;
const PREBUILT_VOICES = new Set([
  'Achernar', 'Achird', 'Algenib', 'Algieba', 'Alnilam', 'Aoede', 'Autonoe', 'Callirrhoe', 'Charon', 'Despina',
  'Enceladus', 'Erinome', 'Fenrir', 'Gacrux', 'Iapetus', 'Kore', 'Laomedeia', 'Leda', 'Orus', 'Puck',
  'Pulcherrima', 'Rasalgethi', 'Sadachbia', 'Sadaltager', 'Schedar', 'Sulafat', 'Umbriel', 'Vindemiatrix', 'Zephyr', 'Zubenelgenubi',
]);
const MODELS = [
  ['gemini-3.1-flash-tts-preview', 'Gemini 3.1 Flash TTS Preview'],
  ['gemini-3.8-flash-tts', 'Gemini 3.8 Flash TTS'],
  ['gemini-3.8-flash-lite-tts', 'Gemini 3.8 Flash Lite TTS'],
  ['gemini-3.5-flash-lite', 'Gemini 3.5 Flash Lite'],
  ['gemini-3.1-flash-lite', 'Gemini 3.1 Flash Lite'],
];
const CATALOGUE = [
  { id: 'pt-br-clara', display_name: 'Clara', description: 'Warm, calm female narrator', language_code: 'pt-BR', gender: 'female', accent: 'paulista' },
  { id: 'pt-br-davi', display_name: 'Davi', description: 'Voz masculina grave e serena', language_code: 'pt-BR', gender: 'male', accent: 'carioca' },
  { id: 'pt-br-ravi', display_name: 'Ravi', description: 'Energetic, upbeat young voice', language_code: 'pt-BR', gender: 'neutral', accent: 'mineiro' },
  { id: 'pt-pt-ines', display_name: 'Inês', description: 'Voz feminina clara', language_code: 'pt-PT', gender: 'female', accent: 'lisboeta' },
  { id: 'en-us-nora', display_name: 'Nora', description: 'Bright, friendly female voice', language_code: 'en-US', gender: 'female', accent: 'General American' },
  { id: 'es-es-lucas', display_name: 'Lucas', description: 'Deep, authoritative male voice', language_code: 'es-ES', gender: 'male', accent: 'castellano' },
];
const ERRORS = {
  400: ['INVALID_ARGUMENT', 'Request contains an invalid argument.'],
  403: ['PERMISSION_DENIED', 'The caller does not have permission'],
  404: ['NOT_FOUND', 'Requested entity was not found.'],
  405: ['METHOD_NOT_ALLOWED', 'Method not allowed for this resource.'],
  429: ['RESOURCE_EXHAUSTED', 'Resource has been exhausted (e.g. check quota).'],
  500: ['INTERNAL', 'An internal error has occurred.'],
  501: ['UNIMPLEMENTED', 'Method not implemented for this model.'],
  503: ['UNAVAILABLE', 'The model is overloaded. Please try again later.'],
  504: ['DEADLINE_EXCEEDED', 'The request timed out.'],
};
const FAULTS = new Set(['http_error', 'in_progress', 'finish_reason', 'no_audio', 'odd_audio', 'cut_body', 'hang', 'drop', 'answer']);
const ROUTES = new Set(['models', 'interactions', 'generateContent', 'voices', 'createVoice', '*']);

const args = process.argv.slice(2);
const portAt = args.indexOf('--port');
const port = portAt >= 0 ? Number(args[portAt + 1]) : 0;
if (!Number.isInteger(port) || port < 0 || port > 65_535 || args.some((arg, i) => arg !== '--port' && i !== portAt + 1)) {
  console.error('usage: server.mjs [--port N]');
  process.exit(2);
}

const started = performance.now();
const now = () => Math.round((performance.now() - started) * 10) / 10;
let script = emptyScript();
let log = [];
let createdVoices = [];
let interactionCount = 0;
const speechCache = new Map();
const openResponses = new Set();

function emptyScript() {
  return { faults: [], invalid_keys: [], director_text: null, catalogue: null, project_voices: [] };
}

const catalogue = () => script.catalogue ?? CATALOGUE;
// every voice bound to a project: those of the script, then those created
const projectVoices = () => [...script.project_voices, ...createdVoices];

// ---- speech ---------------------------------------------------------------

function hash(text) {
  let h = 2166136261;
  for (const char of text) h = Math.imul(h ^ char.codePointAt(0), 16777619) >>> 0;
  return h;
}

// espeak-ng's WAV (22,050 Hz, 16-bit mono) read from its data chunk to the
// end: on a pipe it cannot fill in the chunk's size.
function wavSamples(wav) {
  const rate = wav.readUInt32LE(24);
  let offset = 12;
  while (offset + 8 <= wav.length) {
    const id = wav.toString('ascii', offset, offset + 4);
    const size = wav.readUInt32LE(offset + 4);
    if (id === 'data') {
      const data = wav.subarray(offset + 8, Math.min(wav.length, offset + 8 + size));
      return { rate, samples: new Int16Array(data.buffer.slice(data.byteOffset, data.byteOffset + (data.length & ~1))) };
    }
    offset += 8 + size;
  }
  return { rate, samples: new Int16Array(0) };
}

function resample(samples, from, to) {
  if (from === to || samples.length === 0) return samples;
  const out = new Int16Array(Math.floor((samples.length * to) / from));
  for (let i = 0; i < out.length; i++) {
    const at = (i * from) / to;
    const left = Math.floor(at);
    const right = Math.min(left + 1, samples.length - 1);
    out[i] = Math.round(samples[left] + (samples[right] - samples[left]) * (at - left));
  }
  return out;
}

// A tone of about the text's spoken length, when espeak-ng is missing.
function tone(text) {
  const samples = new Int16Array(Math.round(SAMPLE_RATE * Math.min(20, 0.3 + text.length * 0.06)));
  for (let i = 0; i < samples.length; i++) samples[i] = Math.round(6000 * Math.sin((2 * Math.PI * 220 * i) / SAMPLE_RATE));
  return samples;
}

function espeak(text, voice) {
  return new Promise((resolve) => {
    const pitch = String(30 + (hash(voice) % 41));
    const child = spawn('espeak-ng', ['-v', 'pt-br', '-p', pitch, '--stdout'], { stdio: ['pipe', 'pipe', 'ignore'] });
    const chunks = [];
    child.stdout.on('data', (chunk) => chunks.push(chunk));
    child.on('error', () => resolve(null));
    child.on('close', (code) => resolve(code === 0 ? Buffer.concat(chunks) : null));
    child.stdin.on('error', () => {});
    child.stdin.end(text || '.');
  });
}

async function speech(text, voice) {
  const cacheKey = `${voice}\n${text}`;
  if (!speechCache.has(cacheKey)) {
    const wav = await espeak(text, voice);
    const pcm = wav ? (({ rate, samples }) => resample(samples, rate, SAMPLE_RATE))(wavSamples(wav)) : tone(text);
    if (speechCache.size >= 32) speechCache.delete(speechCache.keys().next().value);
    speechCache.set(cacheKey, Buffer.from(pcm.buffer, pcm.byteOffset, pcm.byteLength).toString('base64'));
  }
  return speechCache.get(cacheKey);
}

function wavFile(base64Pcm) {
  const pcm = Buffer.from(base64Pcm, 'base64');
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + pcm.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(pcm.length, 40);
  return Buffer.concat([header, pcm]).toString('base64');
}

// ---- answers --------------------------------------------------------------

function corsHeaders(request) {
  return {
    'Access-Control-Allow-Origin': request.headers.origin ?? '*',
    'Access-Control-Allow-Methods': 'GET, POST, PUT, DELETE, OPTIONS',
    'Access-Control-Allow-Headers': request.headers['access-control-request-headers'] ?? 'content-type, x-goog-api-key',
    'Access-Control-Max-Age': '600',
    Vary: 'Origin',
  };
}

function send(request, response, http, body, contentType = 'application/json; charset=utf-8') {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  response.writeHead(http, { ...corsHeaders(request), 'Content-Type': contentType, 'Content-Length': Buffer.byteLength(text) });
  response.end(text);
}

function apiError(http, message, status, details) {
  const [defaultStatus, defaultMessage] = ERRORS[http] ?? ['UNKNOWN', `HTTP ${http}`];
  return { error: { code: http, message: message ?? defaultMessage, status: status ?? defaultStatus, ...(details ? { details } : {}) } };
}

function errorFromFault(fault) {
  const details = fault.retry_delay === undefined ? undefined : [
    { '@type': 'type.googleapis.com/google.rpc.QuotaFailure', violations: [{ quotaMetric: 'generate_requests_per_model' }] },
    { '@type': 'type.googleapis.com/google.rpc.RetryInfo', retryDelay: fault.retry_delay },
  ];
  return apiError(fault.http, fault.message, fault.status, fault.details ?? details);
}

function textOf(input) {
  if (typeof input === 'string') return input;
  if (!Array.isArray(input)) return '';
  return input
    .flatMap((turn) => (Array.isArray(turn?.content) ? turn.content : [turn]))
    .map((part) => (typeof part?.text === 'string' ? part.text : ''))
    .join('');
}

function isProjectVoice(id) {
  return id.startsWith('voice_') || id.startsWith('voicekey_');
}

// null when the voice may speak for this key, else the API's error.
function voiceProblem(voice, key) {
  if (typeof voice !== 'string' || voice === '') return apiError(400, 'A voice is required.');
  if (PREBUILT_VOICES.has(voice) || catalogue().some((entry) => entry.id === voice)) return null;
  if (isProjectVoice(voice)) {
    const created = projectVoices().find((entry) => entry.voice.id === voice);
    if (!created) return apiError(404, `Voice ${voice} was not found.`);
    return created.key === key ? null : apiError(403, 'The caller does not have permission to use this voice.');
  }
  return apiError(400, `Voice name ${voice} is not supported.`);
}

async function interactionsAnswer(body, fault, key) {
  if (typeof body.model !== 'string' || body.model === '' || body.input === undefined) {
    return [400, apiError(400, 'Both model and input are required.')];
  }
  const id = `interaction-${++interactionCount}`;
  const text = textOf(body.input);
  const status = fault?.fault === 'in_progress' ? fault.interaction_status ?? 'in_progress' : 'completed';
  const base = { id, model: body.model, status, ...(fault?.errors ? { errors: fault.errors } : {}) };
  if (body.response_format === undefined) {
    const answer = script.director_text ?? text;
    return [200, { ...base, output_text: answer, steps: [{ type: 'model_output', content: [{ type: 'text', text: answer }] }] }];
  }
  if (body.response_format?.type !== 'audio') return [400, apiError(400, 'Unsupported response_format.')];
  const speechConfig = body.generation_config?.speech_config;
  const voice = Array.isArray(speechConfig) ? speechConfig[0]?.voice : undefined;
  const problem = voiceProblem(voice, key);
  if (problem) return [problem.error.code, problem];
  if (fault?.fault === 'no_audio') return [200, { ...base, outputs: [{ type: 'text', text: '' }] }];
  const data = fault?.fault === 'odd_audio' ? Buffer.from([1, 2, 3]).toString('base64') : await speech(text, voice);
  return [200, { ...base, outputs: [{ type: 'audio', mime_type: 'audio/l16', sample_rate: SAMPLE_RATE, data }] }];
}

async function generateContentAnswer(model, body, fault, key) {
  const parts = body.contents?.[0]?.parts;
  if (!Array.isArray(parts)) return [400, apiError(400, 'contents is required.')];
  const text = parts.map((part) => (typeof part?.text === 'string' ? part.text : '')).join('');
  const finishReason = fault?.fault === 'finish_reason' ? fault.finish_reason : 'STOP';
  const wrap = (part) => ({
    candidates: [{ content: { role: 'model', parts: part ? [part] : [] }, ...(finishReason ? { finishReason } : {}), index: 0 }],
    modelVersion: model,
  });
  const config = body.generationConfig ?? {};
  if (!Array.isArray(config.responseModalities) || !config.responseModalities.includes('AUDIO')) {
    return [200, wrap({ text: script.director_text ?? text })];
  }
  const voice = config.speechConfig?.voiceConfig?.prebuiltVoiceConfig?.voiceName;
  const problem = voiceProblem(voice, key);
  if (problem) return [problem.error.code, problem];
  if (fault?.fault === 'no_audio') return [200, wrap(null)];
  const data = fault?.fault === 'odd_audio' ? Buffer.from([1, 2, 3]).toString('base64') : await speech(text, voice);
  return [200, wrap({ inlineData: { mimeType: `audio/L16;codec=pcm;rate=${SAMPLE_RATE}`, data } })];
}

const folded = (text) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();

function voicesAnswer(query, key) {
  const size = Math.max(1, Math.min(50, Number(query.get('page_size')) || 50));
  const language = query.get('language_code') ?? '';
  const search = folded(query.get('search') ?? '');
  const own = projectVoices().filter((entry) => entry.key === key).map((entry) => entry.voice);
  const matching = [...own, ...catalogue()].filter(
    (voice) =>
      (language === '' || voice.language_code === language) &&
      (search === '' || folded([voice.display_name, voice.description, voice.accent, voice.id].filter((part) => typeof part === 'string').join(' ')).includes(search)),
  );
  const start = Number(query.get('page_token') || 0) || 0;
  const page = matching.slice(start, start + size).map(({ sample_audio: _unused, ...voice }) => voice);
  return [200, { voices: page, ...(start + size < matching.length ? { next_page_token: String(start + size) } : {}) }];
}

async function createVoiceAnswer(body, key) {
  const voice = body.voice ?? {};
  const name = typeof voice.display_name === 'string' ? voice.display_name.trim() : '';
  const prompt = typeof voice.prompted?.input === 'string' ? voice.prompted.input.trim() : '';
  if (voice.type !== 'prompted' || name === '' || prompt === '') return [400, apiError(400, 'A prompted voice needs display_name and prompted.input.')];
  const created = {
    id: `voice_${hash(`${key}\n${name}\n${createdVoices.length}`).toString(16)}`,
    display_name: name,
    description: prompt,
    language_code: voice.language_code ?? 'pt-BR',
    gender: voice.gender ?? 'neutral',
    model: voice.model,
  };
  if (body.store === true) createdVoices.push({ key, voice: created });
  return [200, { ...created, sample_audio: { mime_type: 'audio/wav', data: wavFile(await speech(`Olá, eu sou ${name}.`, created.id)) } }];
}

// ---- routing --------------------------------------------------------------

function routeOf(method, path) {
  if (path === '/v1beta/models' && method === 'GET') return { route: 'models' };
  if (path === '/v1beta/interactions' && method === 'POST') return { route: 'interactions' };
  if (path === '/v1beta/voices') return { route: method === 'POST' ? 'createVoice' : 'voices' };
  const generate = /^\/v1beta\/models\/([^/:]+):generateContent$/.exec(path);
  if (generate && method === 'POST') return { route: 'generateContent', model: decodeURIComponent(generate[1]) };
  return { route: null };
}

function takeFault(route, model, key, bodyText) {
  const at = script.faults.findIndex(
    (fault) =>
      (fault.route === '*' || fault.route === route) &&
      (fault.model === undefined || fault.model === model) &&
      (fault.key === undefined || fault.key === key) &&
      (fault.body_contains === undefined || bodyText.includes(fault.body_contains)),
  );
  if (at < 0) return undefined;
  const fault = script.faults[at];
  if (fault.times !== 0 && --fault.left <= 0) script.faults.splice(at, 1);
  return fault;
}

function validScript(value) {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return 'the script must be an object';
  const unknown = Object.keys(value).filter((key) => !['faults', 'invalid_keys', 'director_text', 'catalogue', 'project_voices'].includes(key));
  if (unknown.length) return `unknown script keys: ${unknown.join(', ')}`;
  if (value.catalogue !== undefined && (!Array.isArray(value.catalogue) || value.catalogue.some((voice) => typeof voice?.id !== 'string'))) {
    return 'catalogue must be a list of voices with a text id';
  }
  for (const entry of value.project_voices ?? []) {
    if (typeof entry?.key !== 'string' || typeof entry.voice?.id !== 'string' || !isProjectVoice(entry.voice.id)) {
      return 'project_voices must be a list of {key, voice} with a "voice_" or "voicekey_" id';
    }
  }
  for (const fault of value.faults ?? []) {
    if (!ROUTES.has(fault.route)) return `unknown route: ${fault.route}`;
    if (!FAULTS.has(fault.fault)) return `unknown fault: ${fault.fault}`;
    if (['http_error', 'answer'].includes(fault.fault) && !Number.isInteger(fault.http)) return `${fault.fault} needs an http status`;
    if (fault.body_contains !== undefined && typeof fault.body_contains !== 'string') return 'body_contains must be text';
    if (fault.key !== undefined && typeof fault.key !== 'string') return 'key must be text';
  }
  return null;
}

function readBody(request) {
  return new Promise((resolve) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    request.on('error', () => resolve(''));
  });
}

function parseJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

async function control(request, response, path, bodyText) {
  if (path === '/__standin/script' && request.method === 'PUT') {
    const parsed = parseJson(bodyText || '{}');
    const problem = parsed.ok ? validScript(parsed.value) : 'the script is not JSON';
    if (problem) return send(request, response, 400, { error: problem });
    script = { ...emptyScript(), ...parsed.value };
    script.faults = script.faults.map((fault) => ({ ...fault, left: fault.times ?? 1 }));
    return send(request, response, 200, { ok: true });
  }
  if (path === '/__standin/log' && request.method === 'GET') return send(request, response, 200, { requests: log });
  if (path === '/__standin/log' && request.method === 'DELETE') {
    log = [];
    return send(request, response, 200, { ok: true });
  }
  if (path === '/__standin/reset' && request.method === 'POST') {
    script = emptyScript();
    log = [];
    createdVoices = [];
    return send(request, response, 200, { ok: true });
  }
  return send(request, response, 404, { error: `no control route ${request.method} ${path}` });
}

async function handle(request, response) {
  const url = new URL(request.url ?? '/', 'http://127.0.0.1');
  if (request.method === 'OPTIONS') {
    response.writeHead(204, corsHeaders(request)).end();
    return;
  }
  const bodyText = await readBody(request);
  if (url.pathname.startsWith('/__standin/')) return control(request, response, url.pathname, bodyText);

  const { route, model } = routeOf(request.method, url.pathname);
  const key = request.headers['x-goog-api-key'] ?? null;
  const parsed = bodyText === '' ? { ok: true, value: undefined } : parseJson(bodyText);
  const entry = {
    seq: log.length + 1,
    at_ms: now(),
    end_ms: null,
    method: request.method,
    path: url.pathname,
    query: Object.fromEntries(url.searchParams),
    route,
    model: model ?? (parsed.ok && typeof parsed.value?.model === 'string' ? parsed.value.model : null),
    key,
    origin: request.headers.origin ?? null,
    content_type: request.headers['content-type'] ?? null,
    body_text: bodyText,
    body: parsed.ok ? parsed.value : null,
    http: null,
    fault: null,
    aborted: false,
  };
  log.push(entry);
  openResponses.add(response);
  response.on('close', () => {
    openResponses.delete(response);
    entry.end_ms = now();
    entry.aborted = !response.writableFinished;
  });

  const answer = (http, body) => {
    entry.http = http;
    send(request, response, http, body);
  };
  if (route === null) return answer(404, apiError(404, `Method not found: ${request.method} ${url.pathname}`));
  if (typeof key !== 'string' || key === '') {
    return answer(403, apiError(403, "Method doesn't allow unregistered callers (callers without established identity). Please use API Key or other form of API consumer identity to call this API."));
  }
  if (script.invalid_keys.includes(key)) {
    return answer(400, apiError(400, 'API key not valid. Please pass a valid API key.', 'INVALID_ARGUMENT', [
      { '@type': 'type.googleapis.com/google.rpc.ErrorInfo', reason: 'API_KEY_INVALID', domain: 'googleapis.com' },
    ]));
  }

  const fault = takeFault(route, entry.model ?? undefined, key, bodyText);
  entry.fault = fault?.fault ?? null;
  if (fault?.delay_ms) await new Promise((resolve) => setTimeout(resolve, fault.delay_ms));
  if (fault?.fault === 'hang') return;
  if (fault?.fault === 'drop') return request.socket.destroy();
  if (fault?.fault === 'http_error') return answer(fault.http, errorFromFault(fault));
  if (fault?.fault === 'answer') {
    entry.http = fault.http;
    return send(request, response, fault.http, fault.raw ?? fault.body ?? {});
  }
  if (!parsed.ok) return answer(400, apiError(400, 'Invalid JSON payload received.'));

  let result;
  if (route === 'models') {
    result = [200, { models: MODELS.map(([id, displayName]) => ({ name: `models/${id}`, displayName, supportedGenerationMethods: ['generateContent'] })) }];
  } else if (route === 'interactions') result = await interactionsAnswer(parsed.value ?? {}, fault, key);
  else if (route === 'generateContent') result = await generateContentAnswer(model, parsed.value ?? {}, fault, key);
  else if (route === 'voices') result = voicesAnswer(url.searchParams, key);
  else result = await createVoiceAnswer(parsed.value ?? {}, key);

  if (fault?.fault === 'cut_body') {
    // the whole answer is announced, half of it sent, then the connection drops
    const text = JSON.stringify(result[1]);
    entry.http = result[0];
    response.writeHead(result[0], { ...corsHeaders(request), 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
    response.write(text.slice(0, Math.floor(text.length / 2)), () => request.socket.destroy());
    return;
  }
  answer(...result);
}

const server = createServer((request, response) => {
  handle(request, response).catch((error) => {
    if (!response.headersSent) send(request, response, 500, apiError(500, String(error?.message ?? error)));
  });
});
server.listen(port, '127.0.0.1', () => {
  const bound = server.address().port;
  console.log(JSON.stringify({ event: 'gemini-standin-ready', port: bound, url: `http://127.0.0.1:${bound}` }));
});
// Idle keep-alive connections too: a client whose own idle timer never fires
// (a test on a fake clock) would otherwise hold the server open.
const stop = () => {
  for (const response of openResponses) response.socket?.destroy();
  server.close(() => process.exit(0));
  server.closeAllConnections();
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
