// The phrase and its template against a backend of the test on a real
// loopback socket.
import { afterEach, describe, expect, test } from 'vitest';

import { createBackendClient } from '../../lib/backendClient';
import { startLoopbackBackend, type Answer, type LoopbackBackend } from '../../testing/loopbackBackend';
import {
  DEFAULT_DESIGN_PHRASE,
  DEFAULT_PHRASE_TEMPLATE,
  fetchDesignPhraseTemplate,
  keepUsablePhrase,
  phraseSourceLabel,
  renderDesignPhrase,
} from './designPhrase';

describe('the phrase', () => {
  test.each([
    ['a name', DEFAULT_PHRASE_TEMPLATE, 'Aurora', 'Olá! Sou Aurora. Será um prazer narrar seus vídeos e criativos.'],
    ['no name', DEFAULT_PHRASE_TEMPLATE, '   ', 'Olá! Sou Nome da Voz. Será um prazer narrar seus vídeos e criativos.'],
    [
      'a name with blanks around it',
      DEFAULT_PHRASE_TEMPLATE,
      '  Aurora  ',
      'Olá! Sou Aurora. Será um prazer narrar seus vídeos e criativos.',
    ],
    ['a blank template', '  \n ', 'Aurora', 'Olá! Sou Aurora. Será um prazer narrar seus vídeos e criativos.'],
    ['the token twice', 'Hi {voice_name}, {voice_name}!', 'Bo', 'Hi Bo, Bo!'],
    ['the words in any case', 'Eu sou NOME DA VOZ e nome da voz.', 'Lia', 'Eu sou Lia e Lia.'],
    [
      'the words inside other words',
      'sobrenome da voz; nome da vozes; nome da vozé',
      'Lia',
      'sobrenome da voz; nome da vozes; nome da vozé',
    ],
    ['the words beside punctuation', '(Nome da Voz)', 'Lia', '(Lia)'],
    [
      'a name holding the words',
      DEFAULT_PHRASE_TEMPLATE,
      'nome da voz',
      'Olá! Sou nome da voz. Será um prazer narrar seus vídeos e criativos.',
    ],
    ['a name holding "$&"', 'Sou {voice_name}.', 'A$&B', 'Sou A$&B.'],
    ['a name holding "$1" and "$$"', 'Sou Nome da Voz.', '$1 $$ $`', 'Sou $1 $$ $`.'],
    ['a name holding the token', 'Sou {voice_name}.', '{voice_name}', 'Sou {voice_name}.'],
    ['a template with blanks around it', '  Sou {voice_name}.  ', 'Lia', 'Sou Lia.'],
  ])('%s', (_, template, name, phrase) => {
    expect(renderDesignPhrase(template, name)).toBe(phrase);
  });

  test.each([
    ['manual_top20', 'Frase revisada'],
    ['auto_translated', 'Fallback automatico'],
    ['english_fallback', 'Fallback em ingles'],
    ['', 'Fallback em ingles'],
  ])('the source %o is labelled %o', (source, label) => {
    expect(phraseSourceLabel(source)).toBe(label);
  });

  test.each([
    [
      'keeps a usable phrase',
      { phraseTemplate: 'Hello {voice_name}', phraseSource: 'auto_translated', languageCode: 'en' },
      { phraseTemplate: 'Hello {voice_name}', phraseSource: 'auto_translated', languageCode: 'en' },
    ],
    ['repairs a blank one', { phraseTemplate: ' ', phraseSource: '', languageCode: '' }, DEFAULT_DESIGN_PHRASE],
  ])('a failed load %s', (_, previous, kept) => {
    expect(keepUsablePhrase(previous)).toEqual(kept);
  });
});

describe('the template of a language', () => {
  let backend: LoopbackBackend | undefined;
  afterEach(async () => {
    await backend?.close();
    backend = undefined;
  });

  const load = async (answer: Answer, language = 'chinese (cantonese)') => {
    backend = await startLoopbackBackend(() => answer);
    return fetchDesignPhraseTemplate(createBackendClient([]), language);
  };

  test('asks for the language by its value', async () => {
    const phrase = await load({ body: { template: '你好 {voice_name}', source: 'auto_translated', lang_code: 'yue' } });
    expect(phrase).toEqual({
      phraseTemplate: '你好 {voice_name}',
      phraseSource: 'auto_translated',
      languageCode: 'yue',
    });
    expect(backend?.requests.map(({ method, path, query }) => [method, path, query])).toEqual([
      ['GET', '/zuduvozoz/design-phrase-template', { lang: 'chinese (cantonese)' }],
    ]);
  });

  test.each([
    [
      'a blank template',
      { template: '  ', source: 'english', lang_code: 'xx' },
      { phraseTemplate: DEFAULT_PHRASE_TEMPLATE, phraseSource: 'english', languageCode: 'xx' },
    ],
    ['no fields', {}, DEFAULT_DESIGN_PHRASE],
    ['fields of other types', { template: 3, source: null, lang_code: ['pt'] }, DEFAULT_DESIGN_PHRASE],
  ])('a reply with %s', async (_, body, phrase) => {
    expect(await load({ body })).toEqual(phrase);
  });

  test.each([
    ['a refusal', { status: 404, body: { detail: 'idioma desconhecido' } }, 'HTTP 404'],
    ['a reply that is not JSON', { raw: '<html>' }, /JSON/],
  ])('%s fails the load', async (_, answer, message) => {
    await expect(load(answer)).rejects.toThrow(message);
  });
});
