// The humanized script before review: local or by the text model, with the
// key given or the next one of the user's keys (a stand-in of the host's
// protected store), against the Gemini stand-in.
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { useFakeClockFetch } from '../../testing/fakeClockFetch';
import { geminiStandinSession } from '../../testing/geminiStandin';
import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';
import { defaultEmotionTtsForm, type EmotionTtsForm } from '../speech/emotionTtsForm';
import { geminiApiOrigin } from '../geminiApi';

const session = geminiStandinSession(geminiApiOrigin);
let prepareHumanizedText: typeof import('./humanizedText').prepareHumanizedText;

// Fresh modules: the key rotation and the director's pacing start afresh.
beforeEach(async () => {
  vi.resetModules();
  ({ prepareHumanizedText } = await import('./humanizedText'));
});
afterEach(removeProtectedStore);

const script = 'Bom dia a todos. Hoje falamos de um tema importante. Vamos começar agora.';
const form = (changes: Partial<EmotionTtsForm>): EmotionTtsForm => ({ ...defaultEmotionTtsForm(), ...changes });
const ai = form({ enableHumanization: true, enableCreativeAI: true });
const keysUsed = async () =>
  (await session.standin.log()).filter((entry) => entry.path === '/v1beta/interactions').map((entry) => entry.key);

test('without humanization the script stays as it is, even with a cancelled signal', async () => {
  const controller = new AbortController();
  controller.abort();
  expect(await prepareHumanizedText(script, form({}), controller.signal)).toBe(script);
});

test('local humanization asks nothing of the API', async () => {
  const long = `${'Uma frase longa que fala de muitas coisas ao mesmo tempo e segue. '.repeat(20)}\n`.repeat(5);
  const humanized = await prepareHumanizedText(long, form({ enableHumanization: true, creativityLevel: 3 }));
  const fillers = new Set(['hum', 'eh', 'bem', 'né', 'certo']);
  const words = (text: string) => text.split(/[^\p{L}]+/u).filter((word) => word !== '' && !fillers.has(word));
  expect(words(humanized)).toEqual(words(long));
  expect(await keysUsed()).toEqual([]);
});

test('the text model uses the key given, or else the next of the user’s keys', async () => {
  installProtectedStore({ gemini_keys: JSON.stringify(['chave-um', 'chave-dois']) });
  await session.standin.script({ director_text: `Então, ${script}` });
  // Requests of one model are 6 s apart: a fake clock moves past the pacing.
  const clock = useFakeClockFetch(geminiApiOrigin);
  try {
    expect(await clock.settle(prepareHumanizedText(script, ai, undefined, 'chave-dada'))).toBe(`Então, ${script}`);
    expect(await clock.settle(prepareHumanizedText(script, ai))).toBe(`Então, ${script}`);
    expect(await clock.settle(prepareHumanizedText(script, ai, undefined, '  '))).toBe(`Então, ${script}`);
  } finally {
    clock.restore();
  }
  expect(await keysUsed()).toEqual(['chave-dada', 'chave-um', 'chave-dois']);
});

test('the text model without any key is refused with the page’s message', async () => {
  installProtectedStore({});
  await expect(prepareHumanizedText(script, ai)).rejects.toThrow(
    'Configure uma chave da API Gemini antes de preparar o roteiro.',
  );
  expect(await keysUsed()).toEqual([]);
});

test('a cancellation during the request ends with the cancellation error, not a humanized text', async () => {
  await session.standin.script({ faults: [{ route: 'interactions', fault: 'hang' }] });
  const controller = new AbortController();
  const pending = prepareHumanizedText(script, ai, controller.signal, 'chave-dada');
  while ((await session.standin.log()).length < 1) await new Promise((resolve) => setTimeout(resolve, 10));
  controller.abort();
  await expect(pending).rejects.toMatchObject({ name: 'AbortError', message: 'Operacao cancelada pelo usuario.' });
});
