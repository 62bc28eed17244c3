// The 3.8 models take their direction as one short English style sent beside
// the transcript and never spoken, not as a long director's note: the short
// style of each direction preset, and the page's settings folded into the
// options of the cloud pipeline.

import { defaultEmotionTtsForm, type EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import type { Emotion2Settings } from './emotion2Settings';

export interface DirectionStyle {
  readonly id: string;
  readonly style: string;
}

type Row = readonly [id: string, style: string];

const rows: readonly Row[] = [
  ['none', ''],
  ['energetic-radio', 'energetic, bright and friendly radio host; lively pace, clear articulation'],
  ['calm-narrator', 'calm, authoritative narrator; measured pace and clear, neutral articulation'],
  ['excited-influencer', 'enthusiastic, youthful content creator; conversational energy and brisk pacing'],
  ['serious-news', 'serious, credible news anchor; composed delivery, measured pace and precise diction'],
  ['warm-storyteller', 'warm, intimate storyteller; gentle pacing, expressive phrasing and natural pauses'],
  ['motivational-coach', 'encouraging motivational coach; confident warmth, uplifting energy and purposeful pauses'],
  ['conversational-friend', 'friendly conversational companion; relaxed, natural rhythm and approachable warmth'],
  [
    'dramatic-theater',
    'dramatic theatrical performer; controlled intensity, expressive dynamics and deliberate pauses',
  ],
  ['podcast-host', 'engaging podcast host; clear, conversational delivery with thoughtful pacing'],
  [
    'audiobook-narrator',
    'immersive audiobook narrator; rich expression, steady pacing and clear character-neutral delivery',
  ],
  ['commercial-ad', 'polished commercial voice; confident, engaging delivery with concise energetic pacing'],
  ['tutorial-instructor', 'patient expert instructor; calm, step-by-step pacing and exceptionally clear diction'],
  ['meditation-guide', 'gentle meditation guide; slow soothing pace, soft warmth and spacious pauses'],
  ['gaming-streamer', 'animated gaming streamer; playful excitement, quick reactions and clear energetic delivery'],
  ['asmr-whisper', 'soft intimate whispering delivery; very gentle pace and close, calm presence'],
  ['corporate-presentation', 'confident corporate presenter; professional warmth, clear structure and measured pacing'],
  ['children-storyteller', "playful children's storyteller; warm imagination, animated expression and gentle clarity"],
  ['horror-narrator', 'tense suspense narrator; restrained intensity, slower pacing and carefully placed pauses'],
  ['sports-commentator', 'excited sports commentator; dynamic energy, crisp articulation and escalating enthusiasm'],
  ['romantic-audiobook', 'tender romantic narrator; warm intimacy, unhurried pace and soft emotional expression'],
  [
    'documentary-explorer',
    'curious documentary explorer; vivid but credible narration with measured, descriptive pacing',
  ],
];

export const directionStyles: readonly DirectionStyle[] = Object.freeze(
  rows.map(([id, style]) => Object.freeze({ id, style })),
);

const styleById = new Map(rows);

export function directionStyleFor(directionPromptId: string, customDirectionPrompt: string): string {
  if (directionPromptId === 'custom') return customDirectionPrompt.trim();
  return styleById.get(directionPromptId) ?? '';
}

// The options name no preset, so the long notes of the first page never
// reach a 3.8 model: the style travels as a custom direction.
export function buildEmotion2Options(text: string, voiceId: string, settings: Emotion2Settings): EmotionTtsForm {
  const style = directionStyleFor(settings.directionPromptId, settings.customDirectionPrompt);
  return {
    ...defaultEmotionTtsForm(),
    text,
    voice: voiceId,
    model: settings.model,
    enableHumanization: settings.enableHumanization,
    enableCreativeAI: settings.enableCreativeAI,
    creativityLevel: settings.creativityLevel,
    addPauses: settings.addPauses,
    addHesitations: settings.addHesitations,
    addConversational: settings.addConversational,
    directionPromptId: style === '' ? 'none' : 'custom',
    customDirectionPrompt: style,
  };
}
