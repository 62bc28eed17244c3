import { describe, expect, test } from 'vitest';

import { geminiVoices, voicePreviewPath } from './cloudVoices';

const expected: [string, string][] = [
  ['Zephyr', 'Ana - Brilhante (Zephyr)'],
  ['Kore', 'Juliana - Firme (Kore)'],
  ['Aoede', 'Isabella - Leve (Aoede)'],
  ['Callirrhoe', 'Beatriz - Descontraída (Callirrhoe)'],
  ['Autonoe', 'Fernanda - Brilhante (Autonoe)'],
  ['Despina', 'Larissa - Suave (Despina)'],
  ['Erinome', 'Patricia - Clara (Erinome)'],
  ['Laomedeia', 'Mariana - Animada (Laomedeia)'],
  ['Achernar', 'Sofia - Macia (Achernar)'],
  ['Pulcherrima', 'Leticia - Direta (Pulcherrima)'],
  ['Vindemiatrix', 'Renata - Gentil (Vindemiatrix)'],
  ['Gacrux', 'Helena - Madura (Gacrux)'],
  ['Leda', 'Xana - Juvenil (Leda)'],
  ['Charon', 'Carlos - Informativa (Charon)'],
  ['Fenrir', 'Bruno - Empolgada (Fenrir)'],
  ['Orus', 'Roberto - Firme (Orus)'],
  ['Enceladus', 'Diego - Sussurrante (Enceladus)'],
  ['Iapetus', 'Marcos - Clara (Iapetus)'],
  ['Umbriel', 'André - Descontraída (Umbriel)'],
  ['Algenib', 'Ricardo - Grave com textura (Algenib)'],
  ['Rasalgethi', 'Fernando - Informativa (Rasalgethi)'],
  ['Puck', 'Mario - Animado e acolhedor (Puck)'],
  ['Algieba', 'Camilo - Suave (Algieba)'],
  ['Alnilam', 'Gabriel - Firme (Alnilam)'],
  ['Schedar', 'Carlos Eduardo - Equilibrada (Schedar)'],
  ['Achird', 'Amando - Amigável (Achird)'],
  ['Zubenelgenubi', 'Natanael - Descontraída (Zubenelgenubi)'],
  ['Sadachbia', 'Vanilson - Vívida (Sadachbia)'],
  ['Sadaltager', 'Cristiano - Conhecedora (Sadaltager)'],
  ['Sulafat', 'Pricilla - Quente e acolhedora (Sulafat)'],
];

describe('geminiVoices', () => {
  test('lists the thirty prebuilt voices in order, with their personas and previews', () => {
    expect(geminiVoices.map(({ name, label }) => [name, label])).toEqual(expected);
    for (const voice of geminiVoices) expect(voice.preview).toBe(`/voice-previews/${voice.name.toLowerCase()}.wav`);
    expect(geminiVoices.find((voice) => voice.name === 'Zubenelgenubi')?.preview).toBe(
      '/voice-previews/zubenelgenubi.wav',
    );
  });

  test('cannot be changed by a caller', () => {
    expect(Object.isFrozen(geminiVoices)).toBe(true);
    expect(Object.isFrozen(geminiVoices[0])).toBe(true);
  });

  test('the preview path of any voice name is its lower-case file', () => {
    expect(voicePreviewPath('Kore')).toBe('/voice-previews/kore.wav');
  });
});
