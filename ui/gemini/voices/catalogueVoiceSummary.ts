// The one-line Portuguese summary of a catalogue voice, read from its English
// or Portuguese description without asking any model: gender, up to six
// traits and the accent, each counted only where the clause does not deny it.

import type { CatalogueVoice } from './geminiVoiceCatalogue';

export interface VoiceTraitRule {
  readonly words: readonly string[];
  readonly label: string;
}

const rule = (label: string, ...words: string[]): VoiceTraitRule =>
  Object.freeze({ words: Object.freeze(words), label });

export const voiceTraitRules: readonly VoiceTraitRule[] = Object.freeze([
  rule('timbre grave', 'deep', 'low-pitched', 'low pitch', 'low register', 'bass', 'baritone', 'grave'),
  rule('timbre agudo', 'high-pitched', 'high pitch', 'higher pitch', 'soprano', 'agudo', 'aguda'),
  rule('timbre médio', 'mid-range', 'mid-pitched', 'medium pitch'),
  rule('timbre suave', 'velvety', 'velvet', 'smooth', 'silky', 'soft', 'mellow', 'suave', 'aveludado', 'aveludada'),
  rule('fala clara', 'clear', 'clarity', 'crisp', 'clean', 'articulate', 'clara', 'claro', 'nítido', 'nítida'),
  rule('timbre brilhante', 'bright', 'brighter', 'brilliance', 'brilhante'),
  rule('timbre soproso', 'breathy', 'airy', 'breathiness', 'sussurrante'),
  rule('timbre rouco', 'raspy', 'rasp', 'gravelly', 'gritty', 'husky', 'hoarse', 'rough', 'rouco', 'rouca'),
  rule(
    'timbre encorpado',
    'resonant',
    'resonance',
    'full-bodied',
    'rounded',
    'rich',
    'encorpado',
    'encorpada',
    'ressonante',
  ),
  rule('tom acolhedor', 'warm', 'warmer', 'warmth', 'quente', 'acolhedor', 'acolhedoro', 'acolhedora'),
  rule('tom firme', 'authoritative', 'authority', 'confident', 'assertive', 'firm', 'firme'),
  rule(
    'tom tranquilo',
    'calm',
    'soothing',
    'relaxed',
    'composed',
    'serene',
    'gentle',
    'tranquilo',
    'tranquila',
    'sereno',
    'serena',
  ),
  rule('tom amigável', 'friendly', 'approachable', 'inviting', 'personable', 'amigável'),
  rule('tom profissional', 'knowledgeable', 'informative', 'professional', 'profissional'),
  rule('tom animado', 'energetic', 'vibrant', 'upbeat', 'enthusiastic', 'animated', 'lively', 'animado', 'animada'),
  rule('interpretação expressiva', 'expressive', 'expressiveness', 'expressivo', 'expressiva'),
  rule('tom sério', 'serious', 'solemn', 'formal', 'sério', 'séria'),
  rule('tom descontraído', 'conversational', 'casual', 'matter-of-fact', 'descontraído', 'descontraída'),
  rule('ritmo tranquilo', 'slow', 'unhurried', 'leisurely', 'lento', 'lenta'),
  rule('ritmo ágil', 'fast', 'brisk', 'rapid', 'quick-paced', 'ágil'),
  rule('ritmo equilibrado', 'steady', 'even-paced', 'moderate pace', 'balanced', 'equilibrado', 'equilibrada'),
  rule('perfil maduro', 'mature', 'older', 'senior', 'middle-aged', 'maduro', 'madura'),
  rule('perfil jovem', 'young', 'youthful', 'juvenile', 'teen', 'jovem', 'juvenil'),
  rule('perfil infantil', 'child', 'childlike', 'kid', 'infantil'),
]);

const accentRules: readonly VoiceTraitRule[] = Object.freeze([
  rule('sotaque carioca', 'carioca', 'rio de janeiro'),
  rule('sotaque paulista', 'paulista', 'paulistano', 'são paulo', 'sao paulo'),
  rule('sotaque mineiro', 'mineiro', 'minas gerais'),
  rule('sotaque nordestino', 'nordestino', 'northeastern brazil', 'northeast brazil'),
  rule('sotaque brasileiro', 'brazilian', 'brasileiro', 'brasileira'),
  rule('sotaque português', 'european portuguese', 'portuguese from portugal', 'portugal', 'lisbon'),
  rule('sotaque americano', 'american', 'general american', 'united states'),
  rule('sotaque britânico', 'british', 'united kingdom', 'britain'),
  rule('sotaque australiano', 'australian', 'australia'),
  rule('sotaque indiano', 'indian', 'india'),
  rule('sotaque neutro', 'neutral', 'standard', 'neutro', 'padrão'),
]);

// A description with one of these words was written for this app's readers
// and is shown as it stands.
const portugueseMarkers = [
  'feminina',
  'masculina',
  'neutra',
  'brasileiro',
  'brasileira',
  'narrador',
  'narradora',
  'narradore',
  'dicção',
  'narração',
  'sotaque',
  'acolhedor',
  'acolhedoro',
  'acolhedora',
  'aveludado',
  'aveludada',
  'descontraído',
  'descontraída',
  'tranquilo',
  'tranquila',
  'sereno',
  'serena',
];

const NO_SUMMARY = 'Ouça a amostra para conhecer o timbre e a interpretação desta voz.';
const genderLabels: Readonly<Record<string, string>> = {
  female: 'Voz feminina',
  male: 'Voz masculina',
  neutral: 'Voz neutra',
};
const MAX_TRAITS = 6;
const NEGATION_REACH = 60;

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Whole words, where accented letters are letters; a hyphen also matches a space.
function wordPattern(words: readonly string[], flags = 'giu'): RegExp {
  const alternatives = words.map((word) => escaped(word).replace(/-/g, '[-\\s]'));
  return new RegExp(`(?<![\\p{L}\\p{N}])(?:${alternatives.join('|')})(?![\\p{L}\\p{N}])`, flags);
}

const clauseBreak = wordPattern(['but', 'and', 'with']);
const negation = wordPattern(['not', 'no', 'without', 'never', 'less', "isn't", 'is not', 'sem', 'não'], 'iu');

function isNegated(text: string, at: number): boolean {
  const before = text.slice(Math.max(0, at - NEGATION_REACH), at);
  const clause = before
    .split(/[.!?;,]/)
    .at(-1)!
    .split(clauseBreak)
    .at(-1)!;
  return negation.test(clause);
}

// True when at least one occurrence of a word stands in a clause that does
// not deny it.
function unnegatedMatch(text: string, pattern: RegExp): boolean {
  for (const match of text.matchAll(pattern)) if (!isNegated(text, match.index)) return true;
  return false;
}

export function hasUnnegatedMatch(text: string, words: string | readonly string[]): boolean {
  return unnegatedMatch(text, wordPattern(typeof words === 'string' ? [words] : words));
}

// compiled once: a list of fifty voices reads every rule for each
const traitPatterns = voiceTraitRules.map((entry) => ({ label: entry.label, pattern: wordPattern(entry.words) }));
const accentPatterns = accentRules.map((entry) => ({ label: entry.label, pattern: wordPattern(entry.words, 'iu') }));
const markerPattern = wordPattern(portugueseMarkers, 'iu');
const femalePattern = wordPattern(['female']);
const malePattern = wordPattern(['male']);

export function accentLabel(accent: string): string {
  return accentPatterns.find((entry) => entry.pattern.test(accent))?.label ?? '';
}

function genderOf(voice: CatalogueVoice, source: string): string {
  const stated = voice.gender?.trim().toLowerCase() ?? '';
  if (stated !== '') return stated;
  if (unnegatedMatch(source, femalePattern)) return 'female';
  return unnegatedMatch(source, malePattern) ? 'male' : '';
}

export function describeCatalogueVoice(voice: CatalogueVoice): string {
  const description = voice.description?.trim() ?? '';
  if (markerPattern.test(description)) return description;
  const source = description !== '' ? description : (voice.display_name ?? '');
  const genderLabel = genderLabels[genderOf(voice, source)] ?? 'Voz';
  const traits = traitPatterns
    .filter((entry) => unnegatedMatch(source, entry.pattern))
    .slice(0, MAX_TRAITS)
    .map((entry) => entry.label);
  const accent = accentLabel(voice.accent ?? '');
  if (traits.length === 0 && accent === '' && genderLabel === 'Voz') return NO_SUMMARY;
  return [genderLabel, ...traits, ...(accent === '' ? [] : [accent])].join(' · ');
}

const languageNames = new Intl.DisplayNames(['pt-BR'], { type: 'language', fallback: 'none' });

export function languageLabel(code: string): string {
  if (code === '') return '';
  if (code === 'pt-BR') return 'Português (Brasil)';
  if (code === 'pt-PT') return 'Português (Portugal)';
  let name: string | undefined;
  try {
    name = languageNames.of(code);
  } catch {
    // not a language code at all
  }
  return name ? name.charAt(0).toLocaleUpperCase('pt-BR') + name.slice(1) : '';
}
