// @vitest-environment node
// The catalogue calls against the Gemini stand-in on a real loopback socket.
import { describe, expect, test, vi } from 'vitest';

import { geminiStandinSession, type StandinVoice } from '../../testing/geminiStandin';
import { geminiApiOrigin } from '../geminiApi';
import { enqueueGeminiRequest } from '../geminiQueue';
import { GEMINI_NETWORK_MESSAGE, synthesizeGeminiSpeech } from '../geminiSpeech';
import {
  createdVoiceSampleUrl,
  createGeminiVoice,
  INVALID_VOICE_ID_MESSAGE,
  isProjectVoice,
  isValidVoiceId,
  listGeminiVoices,
  mergeVoicesById,
  type CatalogueVoice,
} from './geminiVoiceCatalogue';

const KEY = 'AIzaSyStandinKey-0000000000000000000001';
const OTHER_KEY = 'AIzaSyStandinKey-0000000000000000000002';
const session = geminiStandinSession(geminiApiOrigin);
const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => expect.unreachable('it should fail'),
    (error: unknown) => error as Error,
  );
const answer = (body: unknown, http = 200) =>
  session.standin.script({ faults: [{ route: 'voices', fault: 'answer', http, body }] });

const sixty: StandinVoice[] = Array.from({ length: 60 }, (_, i) => ({
  id: `voz-${String(i).padStart(2, '0')}`,
  display_name: i === 7 ? 'Joaquim' : `Voz ${i}`,
  description: i === 7 ? 'Narração acolhedora' : 'calm',
  language_code: i % 3 === 0 ? 'pt-PT' : 'pt-BR',
}));

describe('listing the catalogue', () => {
  test.each<{ search: string; token: string; language: string; query: Record<string, string> }>([
    { search: '', token: '', language: 'pt-BR', query: { page_size: '50', language_code: 'pt-BR' } },
    { search: '   ', token: '', language: '', query: { page_size: '50' } },
    {
      search: '  warm & calm=1 #2 ',
      token: 'a/b+c',
      language: 'pt-PT',
      query: { page_size: '50', language_code: 'pt-PT', search: 'warm & calm=1 #2', page_token: 'a/b+c' },
    },
  ])(
    'search "$search", page "$token", language "$language" asks for $query',
    async ({ search, token, language, query }) => {
      await listGeminiVoices(KEY, search, token, language);
      const [request] = await session.standin.log();
      expect(request).toMatchObject({ method: 'GET', path: '/v1beta/voices', key: KEY });
      expect(Object.entries(request.query)).toEqual(Object.entries(query));
    },
  );

  test('the defaults list the first page of Brazilian voices', async () => {
    const page = await listGeminiVoices(KEY);
    expect(page.next_page_token).toBeUndefined();
    expect(page.voices.map((voice) => voice.id)).toEqual(['pt-br-clara', 'pt-br-davi', 'pt-br-ravi']);
    expect(page.voices[0]).toEqual({
      id: 'pt-br-clara',
      display_name: 'Clara',
      description: 'Warm, calm female narrator',
      language_code: 'pt-BR',
      gender: 'female',
      accent: 'paulista',
    });
  });

  test('pages follow one another by their token, and filters hold on every page', async () => {
    await session.standin.script({ catalogue: sixty });
    const first = await listGeminiVoices(KEY, '', '', '');
    expect(first.voices).toHaveLength(50);
    expect(first.next_page_token).toBeTruthy();
    const second = await listGeminiVoices(KEY, '', first.next_page_token, '');
    expect(second.next_page_token).toBeUndefined();
    const all = mergeVoicesById(first.voices, second.voices);
    expect(all.map((voice) => voice.id)).toEqual(sixty.map((voice) => voice.id));

    const portugal = await listGeminiVoices(KEY, '', '', 'pt-PT');
    expect(portugal.voices).toHaveLength(20);
    expect(portugal.voices.every((voice) => voice.language_code === 'pt-PT')).toBe(true);
    const searched = await listGeminiVoices(KEY, ' narracao ', '', 'pt-BR');
    expect(searched.voices.map((voice) => voice.id)).toEqual(['voz-07']);
  });

  test.each<{ name: string; body: unknown; voices: CatalogueVoice[]; token?: string }>([
    { name: 'no voices field', body: {}, voices: [] },
    {
      name: 'voices that are not a list',
      body: { voices: { id: 'Kore' }, next_page_token: 'x' },
      voices: [],
      token: 'x',
    },
    { name: 'a list as the whole body', body: [{ id: 'Kore' }], voices: [] },
    {
      name: 'entries without a usable id, repeated ids, fields of the wrong type',
      body: {
        voices: [
          { id: '' },
          { id: 5 },
          { display_name: 'sem id' },
          null,
          'Kore',
          { id: '../../etc/passwd' },
          { id: 'voz com espaço' },
          { id: 'ok-1', display_name: 7, gender: 'male', description: ['x'], sample_audio: { data: 'QUJD' } },
          { id: 'ok-1', display_name: 'a repeated id' },
          { id: 'voice_abc', display_name: 'Minha voz', language_code: 'pt-BR' },
        ],
        next_page_token: 12,
      },
      voices: [
        { id: 'ok-1', gender: 'male' },
        { id: 'voice_abc', display_name: 'Minha voz', language_code: 'pt-BR' },
      ],
    },
    { name: 'an empty token', body: { voices: [], next_page_token: '' }, voices: [] },
    {
      name: 'texts and ids that quote the key asking',
      body: {
        voices: [
          { id: `voice_${KEY}`, display_name: 'Com a chave no id' },
          { id: 'voz-1', display_name: `Voz ${KEY}`, description: `Chave: ${KEY}.`, accent: KEY },
        ],
      },
      voices: [{ id: 'voz-1', display_name: 'Voz [oculto]', description: 'Chave: [oculto].', accent: '[oculto]' }],
    },
  ])('an answer with $name', async ({ body, voices, token }) => {
    await answer(body);
    const page = await listGeminiVoices(KEY);
    expect(page.voices).toEqual(voices);
    expect(page.next_page_token).toBe(token);
  });

  test.each<{ name: string; script: () => Promise<void>; message: string | RegExp }>([
    {
      name: "the API's message",
      script: () => answer({ error: { message: '  Quota exceeded.  ' } }, 429),
      message: 'Quota exceeded.',
    },
    {
      name: 'no message',
      script: () => answer({ error: { message: ' ' } }, 500),
      message: 'Gemini Voices retornou HTTP 500.',
    },
    {
      name: 'a body that is not JSON',
      script: () =>
        session.standin.script({
          faults: [{ route: 'voices', fault: 'answer', http: 502, raw: '<html>Bad gateway</html>' }],
        }),
      message: 'Gemini Voices retornou HTTP 502.',
    },
    {
      name: 'a message quoting the key',
      script: () => answer({ error: { message: `API key ${KEY} expired.` } }, 400),
      message: /^API key \S+ expired\.$/,
    },
    {
      name: 'a dropped connection',
      script: () => session.standin.script({ faults: [{ route: 'voices', fault: 'drop' }] }),
      message: GEMINI_NETWORK_MESSAGE,
    },
  ])('a failure with $name', async ({ script, message }) => {
    await script();
    const error = await failure(listGeminiVoices(KEY));
    expect(error.message).toMatch(message);
    expect(error.message).not.toContain(KEY);
    expect(await session.standin.log()).toHaveLength(1);
  });

  test("a success whose body is not JSON fails with the reader's error", async () => {
    await session.standin.script({ faults: [{ route: 'voices', fault: 'answer', http: 200, raw: 'not json' }] });
    expect(await failure(listGeminiVoices(KEY))).toBeInstanceOf(SyntaxError);
  });

  test('a listing waits behind the request in flight', async () => {
    let release = () => {};
    const inFlight = enqueueGeminiRequest(() => new Promise<void>((resolve) => (release = resolve)));
    const sent = vi.spyOn(globalThis, 'fetch');
    const listing = listGeminiVoices(KEY);
    await new Promise((resolve) => setImmediate(resolve));
    expect(sent).not.toHaveBeenCalled();
    release();
    await inFlight;
    expect((await listing).voices.length).toBeGreaterThan(0);
    expect(sent).toHaveBeenCalledTimes(1);
    sent.mockRestore();
  });
});

describe('voices of a project', () => {
  const request = {
    model: 'gemini-3.8-flash-tts',
    displayName: '  Narradora  ',
    description: ' Voz quente e aveludada. ',
    gender: 'female' as const,
  };
  const speak = (voice: string, apiKey: string) =>
    synthesizeGeminiSpeech({ apiKey, model: 'gemini-3.8-flash-lite-tts', text: 'Olá.', voice });

  test('a voice created by description comes with a playable sample and is bound to its key', async () => {
    const voice = await createGeminiVoice(KEY, request);
    const [sent] = await session.standin.log();
    expect(sent).toMatchObject({ method: 'POST', key: KEY, content_type: 'application/json' });
    expect(sent.body_text).toBe(
      JSON.stringify({
        store: true,
        voice: {
          model: 'gemini-3.8-flash-tts',
          type: 'prompted',
          display_name: 'Narradora',
          gender: 'female',
          language_code: 'pt-BR',
          prompted: { input: 'Voz quente e aveludada.' },
        },
      }),
    );
    expect(voice.id).toMatch(/^voice_/);
    expect(voice.display_name).toBe('Narradora');
    const sample = createdVoiceSampleUrl(voice)!;
    expect(sample).toMatch(/^data:audio\/wav;base64,/);
    expect(Buffer.from(sample.slice(sample.indexOf(',') + 1), 'base64').toString('ascii', 0, 4)).toBe('RIFF');

    expect((await listGeminiVoices(KEY, '', '', '')).voices[0].id).toBe(voice.id);
    expect((await listGeminiVoices(OTHER_KEY, '', '', '')).voices.map((entry) => entry.id)).not.toContain(voice.id);
    expect((await speak(voice.id, KEY)).pcm16.length).toBeGreaterThan(0);
    expect(await failure(speak(voice.id, OTHER_KEY))).toMatchObject({ statusCode: 403 });
  });

  test('a voice copied into a project speaks and is listed with its own key only', async () => {
    await session.standin.script({
      project_voices: [{ key: KEY, voice: { id: 'voicekey_copia', display_name: 'Cópia', language_code: 'pt-BR' } }],
    });
    expect((await listGeminiVoices(KEY)).voices[0]).toEqual({
      id: 'voicekey_copia',
      display_name: 'Cópia',
      language_code: 'pt-BR',
    });
    expect((await listGeminiVoices(OTHER_KEY)).voices.map((voice) => voice.id)).not.toContain('voicekey_copia');
    expect((await speak('voicekey_copia', KEY)).pcm16.length).toBeGreaterThan(0);
    expect(await failure(speak('voicekey_copia', OTHER_KEY))).toMatchObject({ statusCode: 403 });
    expect(await failure(speak('voicekey_desconhecida', KEY))).toMatchObject({ statusCode: 404 });
  });

  test.each<{ name: string; body: unknown }>([
    { name: 'a public id', body: { id: 'pt-br-nova', display_name: 'Nova' } },
    { name: 'no id', body: { display_name: 'Nova' } },
    { name: 'an id that is no voice id', body: { id: 'voice_a/b' } },
  ])('a creation answered with $name fails', async ({ body }) => {
    await session.standin.script({ faults: [{ route: 'createVoice', fault: 'answer', http: 200, body }] });
    expect((await failure(createGeminiVoice(KEY, request))).message).toBe(INVALID_VOICE_ID_MESSAGE);
  });

  test('a refused creation fails with the API message', async () => {
    await session.standin.script({
      faults: [{ route: 'createVoice', fault: 'http_error', http: 403, message: 'Voice creation is not enabled.' }],
    });
    expect((await failure(createGeminiVoice(KEY, request))).message).toBe('Voice creation is not enabled.');
  });
});

describe('voice ids and samples', () => {
  test.each<[string, boolean, boolean]>([
    ['Kore', true, false],
    ['voice_abc', true, true],
    ['voicekey_x-1', true, true],
    ['pt-br-clara', true, false],
    ['a', false, false],
    ['1abc', false, false],
    ['voice_a b', false, true],
    ['../voice', false, false],
    ['x'.repeat(200), true, false],
    ['x'.repeat(201), false, false],
  ])('%s: a voice id %s, a project voice %s', (id, valid, project) => {
    expect(isValidVoiceId(id)).toBe(valid);
    expect(isProjectVoice(id)).toBe(project);
  });

  test.each<[string, boolean]>([
    ['UklGRiQAAABXQVZF', true],
    ['QUI=', true],
    ['QQ==', true],
    ['', false],
    ['QUJ', false],
    ['QU=I', false],
    ['Q===', false],
    ['QUJD RA==', false],
    ['QUJD\nRA==', false],
    ['QUJD"onerror=', false],
  ])('sample data %j is accepted: %s', (data, accepted) => {
    const url = createdVoiceSampleUrl({ id: 'voice_x', sample_audio: { data } });
    expect(url).toBe(accepted ? `data:audio/wav;base64,${data}` : null);
  });

  const pcmBase64 = Buffer.from(Int16Array.from([1, -2, 3]).buffer).toString('base64');
  test.each<[string | undefined, string, string | null]>([
    [undefined, 'UklGRiQAAABXQVZF', 'data:audio/wav;base64,UklGRiQAAABXQVZF'],
    ['audio/mpeg', 'SUQz', 'data:audio/mpeg;base64,SUQz'],
    [' audio/ogg; codecs=opus ', 'T2dnUw==', 'data:audio/ogg; codecs=opus;base64,T2dnUw=='],
    ['text/html', 'PGI+', null],
    ['audio/wav,<b>', 'UklG', null],
    ['audio/wav;base64,QUJD', 'UklG', null],
    ['audio/L16;codec=pcm;rate=16000', pcmBase64, 'wav 16000'],
    ['audio/l16', pcmBase64, 'wav 24000'],
    ['audio/pcm;rate=8000', Buffer.from([1, 2, 3]).toString('base64'), null],
  ])('a sample of type %j is played as its own type', async (type, data, expected) => {
    const url = createdVoiceSampleUrl({
      id: 'voice_x',
      sample_audio: type === undefined ? { data } : { data, mime_type: type },
    });
    if (expected === null || !expected.startsWith('wav ')) {
      expect(url).toBe(expected);
      return;
    }
    expect(url).toMatch(/^data:audio\/wav;base64,/);
    const wav = Buffer.from(url!.slice('data:audio/wav;base64,'.length), 'base64');
    expect([
      wav.toString('latin1', 0, 4),
      wav.readUInt32LE(24),
      wav.readUInt32LE(40),
      [...new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + wav.length))],
    ]).toEqual(['RIFF', Number(expected.slice(4)), 6, [1, -2, 3]]);
  });

  test('a voice without a sample has no sample address', () => {
    expect(createdVoiceSampleUrl({ id: 'voice_x' })).toBeNull();
  });

  test('merging keeps the first list whole and adds only new ids, in order', () => {
    const merged = mergeVoicesById(
      [{ id: 'b' }, { id: 'a', display_name: 'first' }],
      [{ id: 'a', display_name: 'second' }, { id: 'c' }, { id: 'd' }],
    );
    expect(merged).toEqual([{ id: 'b' }, { id: 'a', display_name: 'first' }, { id: 'c' }, { id: 'd' }]);
  });
});
