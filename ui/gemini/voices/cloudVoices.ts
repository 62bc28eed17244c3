// The prebuilt Gemini voices of the emotion pages, with the Portuguese
// persona shown for each and its embedded spoken sample.

export interface CloudVoice {
  readonly name: string;
  readonly label: string;
  readonly preview: string;
}

const voices: readonly (readonly [name: string, persona: string])[] = [
  ['Zephyr', 'Ana - Brilhante'],
  ['Kore', 'Juliana - Firme'],
  ['Aoede', 'Isabella - Leve'],
  ['Callirrhoe', 'Beatriz - Descontraída'],
  ['Autonoe', 'Fernanda - Brilhante'],
  ['Despina', 'Larissa - Suave'],
  ['Erinome', 'Patricia - Clara'],
  ['Laomedeia', 'Mariana - Animada'],
  ['Achernar', 'Sofia - Macia'],
  ['Pulcherrima', 'Leticia - Direta'],
  ['Vindemiatrix', 'Renata - Gentil'],
  ['Gacrux', 'Helena - Madura'],
  ['Leda', 'Xana - Juvenil'],
  ['Charon', 'Carlos - Informativa'],
  ['Fenrir', 'Bruno - Empolgada'],
  ['Orus', 'Roberto - Firme'],
  ['Enceladus', 'Diego - Sussurrante'],
  ['Iapetus', 'Marcos - Clara'],
  ['Umbriel', 'André - Descontraída'],
  ['Algenib', 'Ricardo - Grave com textura'],
  ['Rasalgethi', 'Fernando - Informativa'],
  ['Puck', 'Mario - Animado e acolhedor'],
  ['Algieba', 'Camilo - Suave'],
  ['Alnilam', 'Gabriel - Firme'],
  ['Schedar', 'Carlos Eduardo - Equilibrada'],
  ['Achird', 'Amando - Amigável'],
  ['Zubenelgenubi', 'Natanael - Descontraída'],
  ['Sadachbia', 'Vanilson - Vívida'],
  ['Sadaltager', 'Cristiano - Conhecedora'],
  ['Sulafat', 'Pricilla - Quente e acolhedora'],
];

export function voicePreviewPath(name: string): string {
  return `/voice-previews/${name.toLowerCase()}.wav`;
}

export const geminiVoices: readonly CloudVoice[] = Object.freeze(
  voices.map(([name, persona]) =>
    Object.freeze({ name, label: `${persona} (${name})`, preview: voicePreviewPath(name) }),
  ),
);
