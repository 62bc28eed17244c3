// The batch page's catalogue of Gemini's prebuilt voices, with its own
// Portuguese labels (persona - description (name)), in display order, and
// the filters over it.

export interface BatchVoice {
  readonly name: string;
  readonly label: string;
}

const voices: readonly (readonly [name: string, persona: string])[] = [
  ['Zephyr', 'Ana - Alegre e enérgica'],
  ['Kore', 'Juliana - Confiante e clara'],
  ['Aoede', 'Isabella - Leve e envolvente'],
  ['Callirrhoe', 'Beatriz - Descontraída'],
  ['Autonoe', 'Fernanda - Madura e agradável'],
  ['Despina', 'Larissa - Acolhedora'],
  ['Erinome', 'Patricia - Profissional'],
  ['Laomedeia', 'Mariana - Inquisitiva e animada'],
  ['Achernar', 'Sofia - Macia'],
  ['Pulcherrima', 'Leticia - Ótima para tutoriais'],
  ['Vindemiatrix', 'Renata - Suave e serena'],
  ['Gacrux', 'Helena - Madura e autoritária'],
  ['Leda', 'Xana - Juvenil'],
  ['Charon', 'Carlos - Conversacional com autoridade suave'],
  ['Fenrir', 'Bruno - Entusiástico'],
  ['Orus', 'Roberto - Grave e ponderada'],
  ['Enceladus', 'Diego - Vibrante'],
  ['Iapetus', 'Marcos - Direto'],
  ['Umbriel', 'André - Amigável'],
  ['Algenib', 'Ricardo - Grave com textura'],
  ['Rasalgethi', 'Fernando - Conversacional com leve sotaque'],
  ['Puck', 'Mario - Animado e acolhedor'],
  ['Algieba', 'Camilo - Suave'],
  ['Alnilam', 'Gabriel - Energético'],
  ['Schedar', 'Carlos Eduardo - Equilibrado'],
  ['Achird', 'Armando - Amigável'],
  ['Zubenelgenubi', 'Natanael - Descontraído'],
  ['Sadachbia', 'Vanilson - Vívido'],
  ['Sadaltager', 'Cristiano - Confiável'],
  ['Sulafat', 'Pricilla - Quente e acolhedora'],
];

export const ALL_VOICES: readonly BatchVoice[] = Object.freeze(
  voices.map(([name, persona]) => Object.freeze({ name, label: `${persona} (${name})` })),
);

export const FEMALE_VOICES: readonly string[] = Object.freeze([
  'Zephyr',
  'Kore',
  'Aoede',
  'Callirrhoe',
  'Autonoe',
  'Despina',
  'Erinome',
  'Laomedeia',
  'Achernar',
  'Pulcherrima',
  'Vindemiatrix',
  'Gacrux',
  'Leda',
  'Sulafat',
]);

export type VoiceFilter = 'all' | 'female' | 'male' | 'favorites';

export const voiceFilters: readonly { readonly value: VoiceFilter; readonly label: string }[] = Object.freeze([
  { value: 'all', label: 'Todas' },
  { value: 'female', label: 'Femininas' },
  { value: 'male', label: 'Masculinas' },
  { value: 'favorites', label: '⭐ Favoritas' },
]);

// Every filter starts from the catalogue, so it keeps the catalogue's order
// and never shows a stored name the catalogue lacks.
export function filterVoices(filter: VoiceFilter, favorites: readonly string[]): BatchVoice[] {
  switch (filter) {
    case 'female':
      return ALL_VOICES.filter((voice) => FEMALE_VOICES.includes(voice.name));
    case 'male':
      return ALL_VOICES.filter((voice) => !FEMALE_VOICES.includes(voice.name));
    case 'favorites':
      return ALL_VOICES.filter((voice) => favorites.includes(voice.name));
    default:
      return [...ALL_VOICES];
  }
}

// "Ana - Alegre e enérgica (Zephyr)" → the persona and the rest.
export function splitVoiceLabel(label: string): { persona: string; description: string } {
  const at = label.indexOf(' - ');
  return at < 0
    ? { persona: label, description: '' }
    : { persona: label.slice(0, at), description: label.slice(at + 3) };
}
