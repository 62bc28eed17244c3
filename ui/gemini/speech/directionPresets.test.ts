import { describe, expect, test } from 'vitest';

import { directionPresets } from './directionPresets';

// id, name, description, profile, title, first sentence of the style line
const expected: [string, string, string, string, string, string][] = [
  [
    'energetic-radio',
    'Energético - Estilo Rádio',
    'DJ de rádio animado e contagiante',
    'Energetic DJ',
    'The Morning Show',
    'Enthusiastic and energetic radio host.',
  ],
  [
    'calm-narrator',
    'Calmo - Narrador',
    'Narrador sereno e profissional',
    'Professional Narrator',
    'The Documentary Voice',
    'Calm, authoritative, and trustworthy.',
  ],
  [
    'excited-influencer',
    'Empolgado - Influencer',
    'Criador de conteúdo animado e jovial',
    'Content Creator',
    'The Viral Energy',
    'Enthusiastic and sassy content creator.',
  ],
  [
    'serious-news',
    'Sério - Noticiário',
    'Âncora de notícias formal e autoritário',
    'News Anchor',
    'The Evening Report',
    'Serious, formal, and authoritative.',
  ],
  [
    'warm-storyteller',
    'Caloroso - Contador de Histórias',
    'Narrador acolhedor e envolvente',
    'Storyteller',
    'The Bedtime Tale',
    'Warm, intimate, and engaging.',
  ],
  [
    'motivational-coach',
    'Motivacional - Coach',
    'Coach inspirador e encorajador',
    'Motivational Speaker',
    'The Inspiration Session',
    'Inspiring, confident, and empowering.',
  ],
  [
    'conversational-friend',
    'Conversacional - Amigo',
    'Tom casual e amigável',
    'Friendly Chat',
    'The Coffee Talk',
    'Casual, friendly, and relatable.',
  ],
  [
    'dramatic-theater',
    'Dramático - Teatro',
    'Performance teatral expressiva',
    'Theater Performer',
    'The Stage Presence',
    'Dramatic and expressive.',
  ],
  [
    'podcast-host',
    'Podcast - Host Profissional',
    'Apresentador de podcast envolvente',
    'Podcast Host',
    'The Deep Dive',
    'Engaging and conversational yet professional.',
  ],
  [
    'audiobook-narrator',
    'Audiobook - Narrador Literário',
    'Narrador de audiolivros imersivo',
    'Audiobook Narrator',
    'The Literary Voice',
    'Rich, immersive storytelling voice.',
  ],
  [
    'commercial-ad',
    'Comercial - Anúncio Publicitário',
    'Voz persuasiva para comerciais',
    'Commercial Voice',
    'The Pitch Perfect',
    'Confident, persuasive, and upbeat.',
  ],
  [
    'tutorial-instructor',
    'Tutorial - Instrutor Educacional',
    'Professor claro e didático',
    'Educational Instructor',
    'The Patient Teacher',
    'Clear, patient, and encouraging.',
  ],
  [
    'meditation-guide',
    'Meditação - Guia Relaxante',
    'Voz suave para meditação e relaxamento',
    'Meditation Guide',
    'The Peaceful Journey',
    'Soft, soothing, and calming.',
  ],
  [
    'gaming-streamer',
    'Gaming - Streamer Animado',
    'Streamer de games energético',
    'Gaming Streamer',
    'The Hype Machine',
    'High-energy, enthusiastic, and reactive.',
  ],
  [
    'asmr-whisper',
    'ASMR - Sussurro Relaxante',
    'Voz suave estilo ASMR',
    'ASMR Artist',
    'The Gentle Whisper',
    'Extremely soft, intimate whisper.',
  ],
  [
    'corporate-presentation',
    'Corporativo - Apresentação Executiva',
    'Executivo confiante e profissional',
    'Corporate Executive',
    'The Boardroom Voice',
    'Professional, authoritative, and confident.',
  ],
  [
    'children-storyteller',
    'Infantil - Contador de Histórias',
    'Narrador animado para crianças',
    "Children's Storyteller",
    'The Magic Voice',
    'Playful, animated, and expressive.',
  ],
  [
    'horror-narrator',
    'Terror - Narrador Sombrio',
    'Voz misteriosa para histórias de terror',
    'Horror Narrator',
    'The Dark Whisper',
    'Ominous, mysterious, and unsettling.',
  ],
  [
    'sports-commentator',
    'Esportes - Comentarista Esportivo',
    'Narrador esportivo empolgante',
    'Sports Commentator',
    'The Play-by-Play',
    'Energetic, passionate, and dynamic.',
  ],
  [
    'romantic-audiobook',
    'Romance - Narrador Sensual',
    'Voz íntima para romance',
    'Romance Narrator',
    'The Intimate Voice',
    'Warm, intimate, and emotionally rich.',
  ],
  [
    'documentary-explorer',
    'Documentário - Explorador Aventureiro',
    'Narrador de documentário de aventura',
    'Adventure Documentary Host',
    "The Explorer's Journey",
    'Adventurous, curious, and passionate.',
  ],
];

describe('directionPresets', () => {
  test('starts with the empty preset, then the twenty-one styled ones in order', () => {
    expect(directionPresets[0]).toEqual({
      id: 'none',
      name: 'Nenhum (Padrão)',
      description: 'Sem direção emocional estruturada',
      prompt: '',
    });
    expect(directionPresets.slice(1).map(({ id, name, description }) => [id, name, description])).toEqual(
      expected.map((row) => row.slice(0, 3)),
    );
  });

  test.each(expected)(
    '%s has the fifteen lines of a director’s note',
    (id, _name, _description, profile, title, style) => {
      const lines = directionPresets.find((entry) => entry.id === id)!.prompt.split('\n');
      expect(lines).toHaveLength(15);
      expect(lines[0]).toBe(`# AUDIO PROFILE: ${profile}`);
      expect(lines[1]).toBe(`## "${title}"`);
      expect([lines[2], lines[5], lines[8], lines[10], lines[12]]).toEqual(['', '', '', '', '']);
      expect([lines[3], lines[6], lines[13]]).toEqual(['### THE SCENE', "### DIRECTOR'S NOTES", '### SAMPLE CONTEXT']);
      expect(lines[7].startsWith(`Style: ${style} `)).toBe(true);
      expect(lines[7].slice(7).match(/[.!?](\s|$)/g)!.length).toBeGreaterThanOrEqual(2);
      expect(lines[7].slice(7).match(/[.!?](\s|$)/g)!.length).toBeLessThanOrEqual(4);
      expect(lines[9]).toMatch(/^Pacing: \S/);
      expect(lines[11]).toMatch(/^Accent: \S/);
      for (const line of [lines[4], lines[14]]) expect(line.trim()).not.toBe('');
    },
  );

  test('the calm narrator speaks as written', () => {
    expect(directionPresets.find((entry) => entry.id === 'calm-narrator')!.prompt).toBe(
      [
        '# AUDIO PROFILE: Professional Narrator',
        '## "The Documentary Voice"',
        '',
        '### THE SCENE',
        'A quiet recording studio with professional acoustics. Warm lighting creates a calm, focused atmosphere.',
        '',
        "### DIRECTOR'S NOTES",
        'Style: Calm, authoritative, and trustworthy. Measured delivery with clear articulation. Professional documentary narrator tone.',
        '',
        'Pacing: Moderate to slow pace. Deliberate pauses for emphasis. Each word is given space to breathe.',
        '',
        'Accent: Neutral and clear pronunciation.',
        '',
        '### SAMPLE CONTEXT',
        'Perfect for educational content, documentaries, or any material requiring a trustworthy, informative voice.',
      ].join('\n'),
    );
  });
});
