// The base phrase a designed voice speaks once: the template for the chosen
// language, with the voice's name put in.

import type { BackendClient } from '../../lib/backendClient';
import { readDesignPhraseTemplate } from '../../lib/backendRecords';
import { readReplyJson } from '../../lib/backendReplies';

export const VOICE_NAME_TOKEN = '{voice_name}';
export const DEFAULT_PHRASE_TEMPLATE = 'Olá! Sou {voice_name}. Será um prazer narrar seus vídeos e criativos.';
export const UNNAMED_VOICE = 'Nome da Voz';
export const DEFAULT_PHRASE_SOURCE = 'manual_top20';
export const DEFAULT_LANGUAGE_CODE = 'pt';

export interface DesignPhrase {
  phraseTemplate: string;
  phraseSource: string;
  languageCode: string;
}

export const DEFAULT_DESIGN_PHRASE: Readonly<DesignPhrase> = {
  phraseTemplate: DEFAULT_PHRASE_TEMPLATE,
  phraseSource: DEFAULT_PHRASE_SOURCE,
  languageCode: DEFAULT_LANGUAGE_CODE,
};

// The token, and the words "nome da voz" standing alone in any case. One
// pass with a replacer function, so that the name is put in as typed: a
// name holding "nome da voz", "$&" or "$1" is not read again or expanded.
const NAME_SLOT = /\{voice_name\}|(?<![\p{L}\p{N}_])nome da voz(?![\p{L}\p{N}_])/giu;

export function renderDesignPhrase(template: string, name: string): string {
  const phrase = template.trim() || DEFAULT_PHRASE_TEMPLATE;
  const voiceName = name.trim() || UNNAMED_VOICE;
  return phrase.replace(NAME_SLOT, () => voiceName);
}

export function phraseSourceLabel(source: string): string {
  if (source === 'manual_top20') return 'Frase revisada';
  if (source === 'auto_translated') return 'Fallback automatico';
  return 'Fallback em ingles';
}

export async function fetchDesignPhraseTemplate(
  client: BackendClient,
  language: string,
  signal?: AbortSignal,
): Promise<DesignPhrase> {
  const response = await client.fetch(`/zuduvozoz/design-phrase-template?${new URLSearchParams({ lang: language })}`, {
    signal,
  });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const reply = readDesignPhraseTemplate(await readReplyJson(response));
  return {
    phraseTemplate: reply.template.trim() === '' ? DEFAULT_PHRASE_TEMPLATE : reply.template,
    phraseSource: reply.source || DEFAULT_PHRASE_SOURCE,
    languageCode: reply.lang_code || DEFAULT_LANGUAGE_CODE,
  };
}

// After a failed load the phrase stays usable: what was there, or the default.
export function keepUsablePhrase(previous: DesignPhrase): DesignPhrase {
  return {
    phraseTemplate: previous.phraseTemplate.trim() === '' ? DEFAULT_PHRASE_TEMPLATE : previous.phraseTemplate,
    phraseSource: previous.phraseSource || DEFAULT_PHRASE_SOURCE,
    languageCode: previous.languageCode || DEFAULT_LANGUAGE_CODE,
  };
}
