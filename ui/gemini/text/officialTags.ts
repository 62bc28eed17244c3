// The 40 official vocal tags of the 3.8 models, written in the transcript as
// "<name>" and matched without regard to case; anything else in angle
// brackets, and every square-bracket marking, is ordinary text to them.

import { anyOf, countMatches, splitByTags, type TaggedTextPart } from './tagPatterns';

export interface OfficialTag {
  readonly name: string;
  readonly category: string;
  readonly description: string;
}

export const officialTagCategories = Object.freeze(['Pausa e ar', 'Reações', 'Outros vocais'] as const);

const groups: readonly (readonly [
  category: string,
  tags: readonly (readonly [name: string, description: string])[],
])[] = [
  [
    'Pausa e ar',
    [
      ['breath', 'respiração'],
      ['heavy breath', 'respiração forte'],
      ['exhales', 'expira'],
      ['pant', 'ofegante'],
      ['pff', 'bufada curta'],
      ['phew', 'alívio'],
      ['gasp', 'suspiro de surpresa'],
      ['sigh', 'suspiro'],
      ['sighs', 'suspira'],
      ['yawn', 'bocejo'],
      ['short pause', 'pausa curta'],
      ['long pause', 'pausa longa'],
    ],
  ],
  [
    'Reações',
    [
      ['argh', 'frustração'],
      ['cackle', 'gargalhada aguda'],
      ['cheer', 'torcida'],
      ['chuckle', 'risada baixa'],
      ['chuckles', 'ri baixo'],
      ['cry', 'choro'],
      ['giggle', 'risadinha'],
      ['groan', 'gemido'],
      ['growl', 'rosnado'],
      ['grunt', 'grunhido'],
      ['grr', 'irritação'],
      ['hiss', 'silvo'],
      ['laugh', 'risada'],
      ['laughter', 'risos'],
      ['moan', 'lamento'],
      ['scream', 'grito'],
      ['shout', 'fala gritada'],
      ['shriek', 'grito agudo'],
      ['snicker', 'riso contido'],
      ['snort', 'bufada/riso nasal'],
      ['sob', 'soluço'],
      ['tsk', 'estalo de reprovação'],
      ['whimper', 'lamúria'],
    ],
  ],
  [
    'Outros vocais',
    [
      ['cough', 'tosse'],
      ['sneeze', 'espirro'],
      ['throat-clearing', 'limpa a garganta'],
      ['whispers', 'sussurra'],
      ['whispering', 'em sussurro'],
    ],
  ],
];

export const officialTags: readonly OfficialTag[] = Object.freeze(
  groups.flatMap(([category, tags]) =>
    tags.map(([name, description]) => Object.freeze({ name, category, description })),
  ),
);

const officialTagSource = `<${anyOf(officialTags.map((tag) => tag.name))}>`;

// A fresh expression each time, so that no caller shares a global one's state.
export const officialTagPattern = () => new RegExp(officialTagSource, 'gi');

export const countOfficialTags = (text: string): number => countMatches(text, officialTagPattern());

export const splitAngleTaggedText = (text: string): TaggedTextPart[] => splitByTags(text, officialTagPattern());

export interface TagInsertion {
  value: string;
  selectionStart: number;
  selectionEnd: number;
}

// The tag replaces the selection, with a space on either side where it
// would otherwise touch a word.
export function insertAngleTag(
  value: string,
  selectionStart: number,
  selectionEnd: number,
  name: string,
): TagInsertion {
  const start = Math.min(Math.max(selectionStart, 0), value.length);
  const end = Math.max(start, Math.min(selectionEnd, value.length));
  const before = value.slice(0, start);
  const after = value.slice(end);
  const spaceBefore = before !== '' && !/\s$/.test(before) ? ' ' : '';
  const spaceAfter = after !== '' && !/^\s/.test(after) ? ' ' : '';
  const piece = `${spaceBefore}<${name}>${spaceAfter}`;
  const caret = before.length + piece.length;
  return { value: before + piece + after, selectionStart: caret, selectionEnd: caret };
}
