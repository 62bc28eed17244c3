// The bracketed inline speech tags that the tag analysis may insert and that
// the pages highlight, with the block of allowed tags for the analysis prompt.

import { anyOf, countMatches } from './tagPatterns';

export type TagCategory = 'emotion' | 'hesitation' | 'style' | 'pacing';

export interface TagCatalogueEntry {
  readonly tag: string;
  readonly description: string;
  readonly source: 'cloud-tts-doc' | 'google-ai-doc';
  readonly recommendedForAutoInsert: boolean;
  readonly category: TagCategory;
}

type Row = readonly [
  tag: string,
  description: string,
  source: TagCatalogueEntry['source'],
  auto: boolean,
  category: TagCategory,
];

const rows: readonly Row[] = [
  ['sigh', 'sigh sound', 'cloud-tts-doc', false, 'emotion'],
  ['sighs', 'sigh sound, relief, frustration, or tiredness', 'google-ai-doc', true, 'emotion'],
  ['laughing', 'laughing sound', 'cloud-tts-doc', false, 'emotion'],
  ['laughs', 'laughter', 'google-ai-doc', true, 'emotion'],
  ['uhm', 'natural conversational hesitation sound', 'cloud-tts-doc', true, 'hesitation'],
  ['cough', 'cough sound', 'google-ai-doc', true, 'emotion'],
  ['gasp', 'gasp sound or shocked reaction', 'google-ai-doc', true, 'emotion'],
  ['giggles', 'light laughter', 'google-ai-doc', true, 'emotion'],
  ['yawn', 'yawn sound or tired reaction', 'google-ai-doc', true, 'emotion'],
  ['sarcasm', 'sarcastic tone for the next phrase', 'cloud-tts-doc', false, 'emotion'],
  ['robotic', 'robotic tone for the next phrase', 'cloud-tts-doc', false, 'style'],
  ['shouting', 'louder shouted delivery', 'google-ai-doc', true, 'emotion'],
  ['whispering', 'quieter whispered delivery', 'cloud-tts-doc', false, 'emotion'],
  ['whispers', 'whispered section', 'google-ai-doc', true, 'emotion'],
  ['whisper', 'single whispered cue', 'google-ai-doc', true, 'emotion'],
  ['extremely fast', 'extremely fast delivery', 'cloud-tts-doc', false, 'style'],
  ['very fast', 'very fast delivery', 'google-ai-doc', true, 'style'],
  ['very slow', 'very slow delivery', 'google-ai-doc', true, 'style'],
  ['short pause', 'short pause before the next section', 'google-ai-doc', true, 'pacing'],
  ['medium pause', 'medium pause between major ideas or sections', 'cloud-tts-doc', true, 'pacing'],
  ['long pause', 'long pause for an exceptional dramatic moment', 'cloud-tts-doc', true, 'pacing'],
  ['excitedly', 'excited delivery at the start of a line or section', 'google-ai-doc', true, 'emotion'],
  ['reluctantly', 'reluctant delivery at the start of a line or section', 'google-ai-doc', true, 'emotion'],
  ['amazed', 'amazed or surprised delivery', 'google-ai-doc', true, 'emotion'],
  ['crying', 'sad or emotional delivery', 'google-ai-doc', true, 'emotion'],
  ['curious', 'curious or inquisitive delivery', 'google-ai-doc', true, 'emotion'],
  ['excited', 'excited or enthusiastic delivery', 'google-ai-doc', true, 'emotion'],
  ['mischievously', 'mischievous or playful delivery', 'google-ai-doc', true, 'emotion'],
  ['panicked', 'panicked or anxious delivery', 'google-ai-doc', true, 'emotion'],
  ['sarcastic', 'sarcastic or ironic delivery', 'google-ai-doc', true, 'emotion'],
  ['sarcastically', 'sarcastic or ironic delivery', 'google-ai-doc', true, 'emotion'],
  ['serious', 'serious or formal delivery', 'google-ai-doc', true, 'emotion'],
  ['tired', 'tired or weary delivery', 'google-ai-doc', true, 'emotion'],
  ['trembling', 'trembling or fearful delivery', 'google-ai-doc', true, 'emotion'],
  ['bored', 'bored delivery', 'google-ai-doc', true, 'emotion'],
  ['scared', 'scared delivery', 'cloud-tts-doc', false, 'emotion'],
];

export const tagCatalogue: readonly TagCatalogueEntry[] = Object.freeze(
  rows.map(([tag, description, source, recommendedForAutoInsert, category]) =>
    Object.freeze({ tag, description, source, recommendedForAutoInsert, category }),
  ),
);

const catalogueTagSource = `\\[${anyOf(tagCatalogue.map((entry) => entry.tag))}\\]`;
const pauseTagSource = `\\[${anyOf(['short pause', 'medium pause', 'long pause'])}\\]`;

// Fresh expressions each time, so that no caller shares the state of a global one.
export const catalogueTagPattern = () => new RegExp(catalogueTagSource, 'gi');
export const pauseTagPattern = () => new RegExp(pauseTagSource, 'gi');

export const countCatalogueTags = (text: string): number => countMatches(text, catalogueTagPattern());

export function hasCatalogueTag(text: string): boolean {
  return new RegExp(catalogueTagSource, 'i').test(text);
}

const categoryByTag = new Map(tagCatalogue.map((entry) => [entry.tag, entry.category]));

export function tagCategoryOf(tag: string): TagCategory | null {
  return categoryByTag.get(tag.trim().toLowerCase()) ?? null;
}

const allowedTagSections: readonly (readonly [TagCategory, string])[] = [
  ['emotion', 'Preferred expressive reactions and local emotion cues'],
  ['hesitation', 'Conversational hesitations'],
  ['style', 'Local delivery modifiers'],
  ['pacing', 'Pacing tags (use sparingly; punctuation already creates natural pauses)'],
];

export function formatAllowedTags(): string {
  return allowedTagSections
    .map(([category, heading]) => {
      const lines = tagCatalogue
        .filter((entry) => entry.category === category && entry.recommendedForAutoInsert)
        .map((entry) => `- [${entry.tag}] for ${entry.description}`);
      return `${heading}:\n${lines.join('\n')}`;
    })
    .join('\n\n');
}
