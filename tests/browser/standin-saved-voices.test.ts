// The stand-in backend's saving of voices over its socket: a clone template
// from a reference with or without its test audio, a designed voice from a
// produced file or from its own preview, refusals that leave nothing
// behind, and a stand-in started again on the same folder that has what the
// last one saved.
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { start, tempDir } from '../support/process';
import type { Json } from '../support/json';
import { toolBin } from '../support/paths';
import { startStandinBackend, type StandinBackend } from '../support/standin-backend';

let backend: StandinBackend;
let data: ReturnType<typeof tempDir>;
beforeEach(async () => {
  data = tempDir('morvane-standin-data-');
  backend = await startStandinBackend({}, [], { STANDIN_DATA_DIR: data.dir });
});
afterEach(async () => {
  await backend.close();
  data.remove();
});

const call = async (pathname: string, init: RequestInit = {}) => {
  const response = await fetch(backend.url + pathname, init);
  return { status: response.status, body: (await response.json()) as Json };
};
const presets = async () => (await call('/presets')).body.presets as Json[];
const previews = () =>
  existsSync(path.join(data.dir, 'user-voice-previews'))
    ? readdirSync(path.join(data.dir, 'user-voice-previews')).sort()
    : [];

// A spoken file of the stand-in's outputs, as a test or a creation leaves it.
async function produced(): Promise<string> {
  const answer = await call('/generate/design', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ text: 'Olá, eu sou a voz de teste.', instruct: 'female' }),
  });
  return answer.body.file as string;
}

const wav = () => {
  const bytes = Buffer.alloc(48);
  bytes.write('RIFF', 0);
  bytes.write('WAVE', 8);
  return new Blob([bytes], { type: 'audio/wav' });
};

function template(fields: Record<string, string>, audio: Blob | null = wav()) {
  const form = new FormData();
  for (const [name, value] of Object.entries(fields)) {
    if (name === 'ref_audio') continue;
    form.append(name, value);
  }
  if (audio) form.append('ref_audio', audio, 'minha-voz.wav');
  return call('/presets', { method: 'POST', body: form });
}

const design = (body: Record<string, unknown>) =>
  call('/presets/voice-design', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });

describe('a clone template', () => {
  test('with its test audio keeps its own copy as the preview; without one it has no preview', async () => {
    const file = await produced();
    expect(
      await template({
        name: ' Narradora Suave ',
        description: ' Calma ',
        ref_text: 'Olá.',
        preview_path: file.slice(1),
      }),
    ).toEqual({
      status: 200,
      body: { ok: true, name: 'Narradora Suave' },
    });
    expect(await template({ name: 'Sem Teste', description: '' })).toMatchObject({ status: 200 });
    // the test audio may go: the preview stays
    await fetch(backend.url + file, { method: 'DELETE' });
    const saved = (await presets()).slice(2);
    expect(saved).toEqual([
      {
        name: 'Narradora Suave',
        description: 'Calma',
        source: 'clone',
        ref_text: 'Olá.',
        preview_file: 'Narradora Suave-MV.wav',
      },
      { name: 'Sem Teste', description: '', source: 'clone' },
    ]);
    const preview = await fetch(`${backend.url}/user-voice-previews/Narradora%20Suave-MV.wav`);
    expect([
      preview.status,
      Buffer.from(await preview.arrayBuffer())
        .subarray(0, 4)
        .toString(),
    ]).toEqual([200, 'RIFF']);
  });

  test.each([
    ['a blank name', { name: '   ', description: '' }, 400, 'O nome da voz e obrigatorio.'],
    [
      'a name of 81 characters',
      { name: 'á'.repeat(81), description: '' },
      400,
      'O nome da voz deve ter no maximo 80 caracteres.',
    ],
    [
      'a name with a slash',
      { name: '../fora', description: '' },
      400,
      'O nome da voz nao pode conter barras nem caracteres de controle.',
    ],
    [
      'a description of 301 characters',
      { name: 'Voz', description: 'x'.repeat(301) },
      400,
      'A descricao deve ter no maximo 300 caracteres.',
    ],
    [
      'a test audio outside the outputs',
      { name: 'Voz', description: '', preview_path: 'voice-previews/Bruno.wav' },
      400,
      'preview_path deve ser um arquivo de outputs.',
    ],
    [
      'a test audio that is gone',
      { name: 'Voz', description: '', preview_path: 'outputs/temp_999.wav' },
      404,
      'Audio de teste nao encontrado.',
    ],
    [
      'a name that is taken',
      { name: 'Narrador Sereno', description: '' },
      409,
      'Ja existe uma voz salva com este nome.',
    ],
  ])('with %s is refused and leaves nothing', async (_, fields, status, detail) => {
    const before = await presets();
    expect(await template(fields)).toEqual({ status, body: { detail } });
    expect(await presets()).toEqual(before);
    expect(previews()).toEqual([]);
  });

  test.each([
    ['no reference', null, 'Campo obrigatório ausente: ref_audio.'],
    [
      'a reference that is not a WAV',
      new Blob(['texto qualquer, longo o bastante para um cabecalho']),
      'O audio de referencia nao e um WAV.',
    ],
  ])('with %s is refused', async (_, audio, detail) => {
    expect(await template({ name: 'Voz', description: '' }, audio)).toEqual({ status: 400, body: { detail } });
  });
});

describe('a designed voice', () => {
  const body = (generated_file: string, change: Record<string, unknown> = {}) => ({
    name: 'Aurora',
    description: 'Voice design · Feminina · Quente · Natural · Português (pt)',
    generated_file,
    ref_text: 'Olá! Sou Aurora.',
    language: 'portuguese',
    language_label: 'Português (pt)',
    language_code: 'pt',
    instruct: 'female, middle-aged, moderate pitch',
    attributes: { gender: 'feminine', tone: 'warm' },
    model_profile: 'f16_native',
    base_text: 'Olá! Sou Aurora.',
    phrase_template: 'Olá! Sou {voice_name}.',
    phrase_source: 'manual_top20',
    ...change,
  });

  test('keeps its design and its own copy of the audio; saved again from its preview it replaces itself', async () => {
    const file = await produced();
    expect(await design(body(file.slice(1)))).toEqual({ status: 200, body: { ok: true, name: 'Aurora' } });
    const [saved] = (await presets()).slice(2);
    expect(saved).toEqual({
      name: 'Aurora',
      description: 'Voice design · Feminina · Quente · Natural · Português (pt)',
      source: 'voice_design',
      ref_text: 'Olá! Sou Aurora.',
      preview_file: 'Aurora-MV.wav',
      voice_design: {
        language: 'portuguese',
        language_code: 'pt',
        language_label: 'Português (pt)',
        attributes: { gender: 'feminine', tone: 'warm' },
        phrase_template: 'Olá! Sou {voice_name}.',
        phrase_source: 'manual_top20',
        model_profile: 'f16_native',
      },
    });
    expect(await design(body('user-voice-previews/Aurora-MV.wav', { attributes: { tone: 'calm' } }))).toMatchObject({
      status: 200,
    });
    const names = (await presets()).map((preset) => preset.name);
    expect(names).toEqual(['Narrador Sereno', 'Locutora Brilhante', 'Aurora']);
    expect((await presets())[2].voice_design.attributes).toEqual({ tone: 'calm' });
  });

  test.each([
    ['a blank name', (file: string) => body(file, { name: ' ' }), 400, 'O nome da voz e obrigatorio.'],
    [
      'a clone’s name',
      (file: string) => body(file, { name: 'Narrador Sereno' }),
      409,
      'Ja existe uma voz salva com este nome.',
    ],
    ['a file outside its folders', () => body('../etc/passwd'), 400, 'generated_file deve ser um arquivo gerado.'],
    [
      'a preview path that climbs out',
      () => body('user-voice-previews/../voice-previews/Bruno.wav'),
      400,
      "Caminho com '..' nao permitido.",
    ],
    ['a file that is gone', () => body('outputs/temp_999.wav'), 404, 'Audio gerado nao encontrado.'],
  ])('with %s is refused and leaves nothing', async (_, make, status, detail) => {
    const file = (await produced()).slice(1);
    const before = await presets();
    expect(await design(make(file))).toEqual({ status, body: { detail } });
    expect(await presets()).toEqual(before);
    expect(previews()).toEqual([]);
  });

  test('a body that is not JSON is refused', async () => {
    expect(await call('/presets/voice-design', { method: 'POST', body: '<html>' })).toEqual({
      status: 400,
      body: { detail: 'Corpo da requisição inválido.' },
    });
  });
});

describe('a stand-in started again on the same folder', () => {
  const restart = async (scenario: object = {}) => {
    await backend.close();
    backend = await startStandinBackend(scenario, [], { STANDIN_DATA_DIR: data.dir });
  };
  const bytes = async (pathname: string) => Buffer.from(await (await fetch(backend.url + pathname)).arrayBuffer());

  test('serves the voices saved and deleted before, with their previews, and the audio it produced', async () => {
    const file = await produced();
    const spoken = await bytes(file);
    await template({ name: 'Narradora Suave', description: 'Calma', preview_path: file.slice(1) });
    await design({
      name: 'Aurora',
      description: 'Quente',
      generated_file: file.slice(1),
      attributes: { tone: 'warm' },
    });
    expect(await call('/presets/Narrador%20Sereno', { method: 'DELETE' })).toMatchObject({ status: 200 });
    const saved = await presets();

    // a scenario's own list gives way to what was saved
    await restart({ presets: { list: [] } });
    expect(await presets()).toEqual(saved);
    expect(saved.map((preset) => preset.name)).toEqual(['Locutora Brilhante', 'Narradora Suave', 'Aurora']);
    for (const name of ['Narradora%20Suave-MV.wav', 'Aurora-MV.wav'])
      expect((await bytes(`/user-voice-previews/${name}`)).equals(spoken)).toBe(true);
    expect((await bytes(file)).equals(spoken)).toBe(true);

    // new audio takes a name of its own, and the old file stays as it was
    const next = await produced();
    expect(next).not.toBe(file);
    expect((await bytes(file)).equals(spoken)).toBe(true);
    expect(readdirSync(data.dir).filter((name) => name.includes('partial'))).toEqual([]);

    await restart();
    expect(await call('/presets/Aurora', { method: 'DELETE' })).toMatchObject({ status: 200 });
    await restart();
    expect((await presets()).map((preset) => preset.name)).toEqual(['Locutora Brilhante', 'Narradora Suave']);
  });

  test('a list that cannot be written refuses the save and the deletion, and the list served is unchanged', async () => {
    const before = await presets();
    // a folder where the list goes: it cannot be renamed over
    mkdirSync(path.join(data.dir, 'saved-voices.json'));
    const refused = { status: 500, body: { detail: 'Falha ao gravar as vozes salvas.' } };
    expect(await template({ name: 'Sem Lugar', description: '' })).toEqual(refused);
    expect(await call('/presets/Narrador%20Sereno', { method: 'DELETE' })).toEqual(refused);
    expect(await presets()).toEqual(before);
  });

  test('a kept list that is not a JSON list stops the stand-in with a line, and is left as it is', async () => {
    await backend.close();
    const list = path.join(data.dir, 'saved-voices.json');
    writeFileSync(list, '{"presets": []}');
    const again = start(toolBin('morvane-backend'), ['--host', '127.0.0.1', '--port', '0'], {
      env: { ...process.env, STANDIN_DATA_DIR: data.dir },
    });
    await again.waitForLine(/saved voices/);
    expect(await again.exited).toEqual({ code: 2, signal: null });
    expect(again.lines).toEqual([`morvane-backend (stand-in): saved voices '${list}' are not a JSON list`]);
    expect(readFileSync(list, 'utf8')).toBe('{"presets": []}');
    // for the clean-up
    rmSync(list);
    backend = await startStandinBackend({}, [], { STANDIN_DATA_DIR: data.dir });
  });
});
