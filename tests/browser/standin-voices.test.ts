// The stand-in backend's voices, saved voices, previews and languages over
// its socket: real WAV answers, a pitch that shifts, the scenario's spoiled
// answers, and file names that may only reach the stand-in's own folders.
import { mkdirSync, symlinkSync } from 'node:fs';
import { request } from 'node:http';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { tempDir } from '../support/process';
import type { Json } from '../support/json';
import { startStandinBackend, type StandinBackend } from '../support/standin-backend';

// The path goes out exactly as written, encoded dots and all.
function get(
  backend: StandinBackend,
  rawPath: string,
  method = 'GET',
  headers: Record<string, string> = {},
): Promise<{ status: number; type: string; body: Buffer; allowed: string | undefined }> {
  return new Promise((resolve, reject) => {
    const call = request({ host: '127.0.0.1', port: backend.port, path: rawPath, method, headers }, (response) => {
      const chunks: Buffer[] = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () =>
        resolve({
          status: response.statusCode ?? 0,
          type: response.headers['content-type'] ?? '',
          body: Buffer.concat(chunks),
          allowed: response.headers['access-control-allow-origin'] as string | undefined,
        }),
      );
    });
    call.on('error', reject);
    call.end();
  });
}
const json = async (backend: StandinBackend, rawPath: string, method = 'GET') => {
  const answer = await get(backend, rawPath, method);
  return { status: answer.status, body: JSON.parse(answer.body.toString()) };
};
// Sample rate and sample count of a 16-bit mono PCM WAV with a plain header.
const wavShape = (body: Buffer) => ({
  riff: body.subarray(0, 4).toString(),
  rate: body.readUInt32LE(24),
  samples: body.readUInt32LE(40) / 2,
});

describe('with the built-in data', () => {
  const data = tempDir('morvane-standin-data-');
  let backend: StandinBackend;
  beforeAll(async () => {
    backend = await startStandinBackend({}, [], { STANDIN_DATA_DIR: data.dir });
    // a link inside the previews' folder that leads out of it
    mkdirSync(path.join(data.dir, 'voice-previews'), { recursive: true });
    symlinkSync('/etc/hostname', path.join(data.dir, 'voice-previews', 'fora.wav'));
  });
  afterAll(async () => {
    await backend.close();
    data.remove();
  });

  test('voices, saved voices and languages', async () => {
    const voices = await json(backend, '/voices');
    expect(voices.body.voices).toEqual([
      'Ana Clara',
      'Bruno',
      'Helena',
      'Carlos Eduardo',
      'Sofia',
      'Rafael',
      'Beatriz',
      'Tiago',
    ]);
    const presets = (await json(backend, '/presets')).body.presets;
    expect(presets.map((preset: Json) => [preset.name, preset.preview_file, preset.source])).toEqual([
      ['Narrador Sereno', 'Narrador Sereno-MV.wav', 'clone'],
      ['Locutora Brilhante', 'Locutora Brilhante-MV.wav', 'voice_design'],
    ]);
    const languages = (await json(backend, '/zuduvozoz/languages')).body.languages;
    expect(languages).toContainEqual({ value: 'chinese (cantonese)', name: 'chinese (cantonese)', code: 'yue' });
    expect(await json(backend, '/zuduvozoz/design-phrase-template?lang=portuguese')).toEqual({
      status: 200,
      body: {
        template: 'Olá! Sou {voice_name}. Será um prazer narrar seus vídeos e criativos.',
        source: 'manual_top20',
        lang_code: 'pt',
      },
    });
    expect((await json(backend, '/zuduvozoz/design-phrase-template?lang=bashkir')).body).toMatchObject({
      source: 'english_fallback',
      lang_code: 'ba',
    });
    expect((await json(backend, '/zuduvozoz/design-phrase-template')).status).toBe(422);
  });

  // The development server's origin too, so that the development build reaches it.
  test.each([
    ['morvane://localhost', true],
    ['http://127.0.0.1:1420', true],
    ['http://127.0.0.1:5173', false],
    ['http://localhost:1420', false],
  ])('a request from %s is admitted: %s', async (origin, admitted) => {
    const allowed = admitted ? origin : undefined;
    const preflight = await get(backend, '/health', 'OPTIONS', {
      Origin: origin,
      'Access-Control-Request-Method': 'GET',
    });
    expect([preflight.status, preflight.allowed]).toEqual([204, allowed]);
    expect((await get(backend, '/health', 'GET', { Origin: origin })).allowed).toBe(allowed);
  });

  test('previews are WAV files, and the pitch preview is the same voice resampled', async () => {
    const plain = await get(backend, '/voice-previews/Bruno.wav');
    expect([plain.status, plain.type]).toEqual([200, 'audio/wav']);
    const original = wavShape(plain.body);
    expect(original.riff).toBe('RIFF');
    expect(original.samples).toBeGreaterThan(original.rate);
    const up = wavShape((await get(backend, '/pitch-preview?file=Bruno.wav&pitch_shift=6')).body);
    expect(up.rate).toBe(original.rate);
    expect(Math.abs(up.samples - original.samples / Math.SQRT2)).toBeLessThanOrEqual(1);
    const down = wavShape((await get(backend, '/pitch-preview?file=Bruno.wav&pitch_shift=-1.5')).body);
    expect(down.samples).toBeGreaterThan(original.samples);
    const saved = await get(backend, '/user-voice-previews/Narrador%20Sereno-MV.wav');
    expect([saved.status, wavShape(saved.body).riff]).toEqual([200, 'RIFF']);
  });

  test.each([
    ['/voice-previews/..%2F..%2Fetc%2Fpasswd', "Caminho com '..' nao permitido."],
    ['/voice-previews/%2E%2E/user-voice-previews/Narrador%20Sereno-MV.wav', "Caminho com '..' nao permitido."],
    ['/voice-previews/%2Fetc%2Fpasswd', 'Caminho absoluto nao permitido: informe um caminho relativo.'],
    ['/voice-previews/C:%5Cwindows%5Cwin.ini', 'Caminho absoluto nao permitido: informe um caminho relativo.'],
    ['/voice-previews/a%5C..%5Cb.wav', "Caminho com '..' nao permitido."],
    ['/voice-previews/fora.wav', 'Caminho fora da pasta permitida.'],
    ['/user-voice-previews/..%2Fvoice-previews%2FBruno.wav', "Caminho com '..' nao permitido."],
    [
      '/pitch-preview?file=../user-voice-previews/Narrador%20Sereno-MV.wav&pitch_shift=1',
      "Caminho com '..' nao permitido.",
    ],
    [
      '/pitch-preview?file=%2Fetc%2Fpasswd&pitch_shift=1',
      'Caminho absoluto nao permitido: informe um caminho relativo.',
    ],
    ['/pitch-preview?file=&pitch_shift=1', 'Caminho de arquivo vazio ou invalido.'],
  ])('%s is refused', async (rawPath, detail) => {
    expect(await json(backend, rawPath)).toEqual({ status: 400, body: { detail } });
  });

  test.each([
    ['/pitch-preview?file=Bruno.wav&pitch_shift=abc', 400],
    ['/pitch-preview?file=Bruno.wav&pitch_shift=6.5', 400],
    ['/pitch-preview?file=Bruno.wav', 400],
    ['/voice-previews/Ninguem.wav', 404],
    ['/pitch-preview?file=Ninguem.wav&pitch_shift=2', 404],
  ])('%s answers %i with a detail', async (rawPath, status) => {
    const answer = await json(backend, rawPath);
    expect(answer.status).toBe(status);
    expect(typeof answer.body.detail).toBe('string');
  });

  test('deleting a saved voice removes it and its preview; a second deletion is not found', async () => {
    await get(backend, '/user-voice-previews/Narrador%20Sereno-MV.wav');
    expect(await json(backend, '/presets/Narrador%20Sereno', 'DELETE')).toEqual({
      status: 200,
      body: { ok: true, deleted: 'Narrador Sereno' },
    });
    expect((await json(backend, '/presets')).body.presets.map((preset: Json) => preset.name)).toEqual([
      'Locutora Brilhante',
    ]);
    expect((await get(backend, '/user-voice-previews/Narrador%20Sereno-MV.wav')).status).toBe(404);
    expect((await json(backend, '/presets/Narrador%20Sereno', 'DELETE')).status).toBe(404);
  });
});

describe('with spoiled answers from the scenario', () => {
  test('statuses, raw bodies and values of the wrong type are answered as given', async () => {
    const backend = await startStandinBackend({
      voices: { names: 'Ana' },
      presets: { status: 500, delete_status: 503 },
      languages: { raw_body: '<html>' },
    });
    try {
      expect(await json(backend, '/voices')).toEqual({ status: 200, body: { voices: 'Ana' } });
      expect(await json(backend, '/presets')).toEqual({ status: 500, body: { detail: 'Falha ao listar presets.' } });
      expect((await json(backend, '/presets/x', 'DELETE')).status).toBe(503);
      expect((await get(backend, '/zuduvozoz/languages')).body.toString()).toBe('<html>');
    } finally {
      await backend.close();
    }
  });
});
