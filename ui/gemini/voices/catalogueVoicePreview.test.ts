// @vitest-environment node
// A voice's sample against the Gemini stand-in on a real loopback socket.
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { geminiStandinSession } from '../../testing/geminiStandin';
import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';
import { VOICE_PREVIEW_SENTENCE, generateVoicePreview } from './catalogueVoicePreview';
import { geminiApiOrigin } from '../geminiApi';

const PROJECT_KEY = 'AIza-chave-do-projeto';
const session = geminiStandinSession(geminiApiOrigin);
// real speech over a socket, three requests: more than the default on a busy machine
vi.setConfig({ testTimeout: 30_000 });
const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => expect.unreachable('it should fail'),
    (error: unknown) => error,
  );

beforeEach(() => {
  vi.stubGlobal('window', globalThis);
  installProtectedStore({ gemini_keys: JSON.stringify(['AIza-chave-um', 'AIza-chave-dois']) });
});
afterEach(() => {
  removeProtectedStore();
  vi.unstubAllGlobals();
});

test('a public voice speaks the sample sentence with the next key in rotation, a project voice with its own key only', async () => {
  await session.standin.script({ project_voices: [{ key: PROJECT_KEY, voice: { id: 'voice_minha' } }] });
  const publicSample = await generateVoicePreview('pt-br-clara', 'gemini-3.8-flash-lite-tts');
  const projectSample = await generateVoicePreview('voice_minha', 'gemini-3.8-flash-tts', undefined, PROJECT_KEY);
  expect(await failure(generateVoicePreview('voice_minha', 'gemini-3.8-flash-tts'))).toMatchObject({ statusCode: 403 });

  for (const record of [publicSample, projectSample]) {
    expect(record).toMatchObject({
      text: VOICE_PREVIEW_SENTENCE,
      temperature: 1,
      directionPrompt: '',
      segments: [{ index: 0 }],
    });
    expect(record.blob.size).toBeGreaterThan(44);
    expect(record.humanization.enableHumanization).toBe(false);
  }
  const requests = (await session.standin.log()).map(({ key, model, body }) => ({
    key,
    model,
    voice: body.generation_config.speech_config[0].voice,
  }));
  expect(requests).toEqual([
    { key: 'AIza-chave-um', model: 'gemini-3.8-flash-lite-tts', voice: 'pt-br-clara' },
    { key: PROJECT_KEY, model: 'gemini-3.8-flash-tts', voice: 'voice_minha' },
    { key: 'AIza-chave-dois', model: 'gemini-3.8-flash-tts', voice: 'voice_minha' },
  ]);
  expect((await session.standin.log())[0].body_text).toContain(VOICE_PREVIEW_SENTENCE);
});
