// Names that come from outside the app (the Gemini voice catalogue, created
// voices, the backend's voices and presets, script files) are shown without
// the characters that could hide them, reorder the text around them or make
// them look like another: controls, direction marks, embeddings, overrides,
// isolates and every other invisible format character (zero-width spaces, the
// soft hyphen, the word joiner, tag characters, Hangul fillers). Breaks and
// tabs become spaces. What an emoji needs stays: its variation selectors, the
// joiners between its pictographs, the tags of a subdivision flag.
const BREAKS = /[\t\n\v\f\r\u0085\u2028\u2029]+/g;
const EMOJI_TAGS = String.raw`\p{Extended_Pictographic}[\u{E0020}-\u{E007E}]+\u{E007F}`;
const EMOJI_JOINER = String.raw`(?<=\p{Extended_Pictographic}\p{Emoji_Modifier}?\uFE0F?)\u200D(?=\p{Extended_Pictographic})`;
const VARIATION_SELECTORS = String.raw`[\uFE00-\uFE0F\u{E0100}-\u{E01EF}]`;
const INVISIBLE = String.raw`(?!${VARIATION_SELECTORS})[\p{Cc}\p{Cf}\p{Default_Ignorable_Code_Point}]`;
const HIDDEN = new RegExp(`(${EMOJI_TAGS}|${EMOJI_JOINER})|${INVISIBLE}`, 'gu');

export const UNNAMED = '(sem nome)';

// An outside text as it may be shown, where a blank one says nothing.
export function plainText(text: string): string {
  return text.replace(BREAKS, ' ').replace(HIDDEN, (_, kept: string | undefined) => kept ?? '');
}

// An outside name as it may be shown; one that shows nothing is named so.
export function plainName(name: string): string {
  const plain = plainText(name);
  return plain.trim() === '' ? UNNAMED : plain;
}
