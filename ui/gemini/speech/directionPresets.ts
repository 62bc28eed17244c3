// Direction presets of the emotion pages: a Portuguese name and description
// for the lists, and the English director's note that tells the speech model
// how to perform.

export interface DirectionPreset {
  readonly id: string;
  readonly name: string;
  readonly description: string;
  readonly prompt: string;
}

interface DirectorsNote {
  profile: string;
  title: string;
  scene: string;
  style: string;
  pacing: string;
  accent: string;
  context: string;
}

function directorsNote(note: DirectorsNote): string {
  return [
    `# AUDIO PROFILE: ${note.profile}`,
    `## "${note.title}"`,
    '',
    '### THE SCENE',
    note.scene,
    '',
    "### DIRECTOR'S NOTES",
    `Style: ${note.style}`,
    '',
    `Pacing: ${note.pacing}`,
    '',
    `Accent: ${note.accent}`,
    '',
    '### SAMPLE CONTEXT',
    note.context,
  ].join('\n');
}

function preset(id: string, name: string, description: string, note: DirectorsNote | null): DirectionPreset {
  return Object.freeze({ id, name, description, prompt: note ? directorsNote(note) : '' });
}

export const directionPresets: readonly DirectionPreset[] = Object.freeze([
  preset('none', 'Nenhum (Padrão)', 'Sem direção emocional estruturada', null),
  preset('energetic-radio', 'Energético - Estilo Rádio', 'DJ de rádio animado e contagiante', {
    profile: 'Energetic DJ',
    title: 'The Morning Show',
    scene:
      'A bright radio booth at sunrise, the on-air light glowing red. Music fades under the voice as listeners start their day.',
    style:
      'Enthusiastic and energetic radio host. Big smile in the voice, punchy emphasis on key words. Warm and contagious, as if talking to a friend in the car.',
    pacing: 'Fast and lively, with quick bounces between phrases. Short breaths before the big announcements.',
    accent: 'Clear and crisp pronunciation with a bright, open tone.',
    context: 'Perfect for radio spots, morning show intros, announcements and upbeat promotional content.',
  }),
  preset('calm-narrator', 'Calmo - Narrador', 'Narrador sereno e profissional', {
    profile: 'Professional Narrator',
    title: 'The Documentary Voice',
    scene: 'A quiet recording studio with professional acoustics. Warm lighting creates a calm, focused atmosphere.',
    style:
      'Calm, authoritative, and trustworthy. Measured delivery with clear articulation. Professional documentary narrator tone.',
    pacing: 'Moderate to slow pace. Deliberate pauses for emphasis. Each word is given space to breathe.',
    accent: 'Neutral and clear pronunciation.',
    context:
      'Perfect for educational content, documentaries, or any material requiring a trustworthy, informative voice.',
  }),
  preset('excited-influencer', 'Empolgado - Influencer', 'Criador de conteúdo animado e jovial', {
    profile: 'Content Creator',
    title: 'The Viral Energy',
    scene:
      'A colourful home studio with a ring light and a phone on a tripod. The creator leans into the camera, ready to share something amazing.',
    style:
      'Enthusiastic and sassy content creator. Playful, youthful and expressive, with genuine excitement. Talks directly to the followers like close friends.',
    pacing: 'Quick and bubbly, speeding up on the exciting parts and landing the punchlines with a tiny beat.',
    accent: 'Casual, modern and clear, with natural everyday intonation.',
    context: 'Perfect for social media videos, product reviews, vlogs and trend-driven short content.',
  }),
  preset('serious-news', 'Sério - Noticiário', 'Âncora de notícias formal e autoritário', {
    profile: 'News Anchor',
    title: 'The Evening Report',
    scene:
      'A television news studio under bright, even lights. The anchor sits at the desk, papers squared, the broadcast about to begin.',
    style:
      'Serious, formal, and authoritative. Neutral and objective, with firm emphasis on facts and figures. Composed even when the story is grave.',
    pacing: 'Steady and controlled, with brief pauses between items and no rushing.',
    accent: 'Standard broadcast pronunciation, precise and polished.',
    context: 'Perfect for news bulletins, official statements, reports and institutional announcements.',
  }),
  preset('warm-storyteller', 'Caloroso - Contador de Histórias', 'Narrador acolhedor e envolvente', {
    profile: 'Storyteller',
    title: 'The Bedtime Tale',
    scene:
      'A cosy room lit by a single lamp, a blanket over the armchair. The storyteller holds an old book and the listeners lean in.',
    style:
      'Warm, intimate, and engaging. Gentle smiles in the voice and soft colour for each character. Draws the listener into the story.',
    pacing: 'Relaxed and flowing, slowing down for the magical moments and pausing before surprises.',
    accent: 'Soft and clear pronunciation with a rounded, comforting tone.',
    context: 'Perfect for fairy tales, personal stories, bedtime reading and heartfelt narratives.',
  }),
  preset('motivational-coach', 'Motivacional - Coach', 'Coach inspirador e encorajador', {
    profile: 'Motivational Speaker',
    title: 'The Inspiration Session',
    scene:
      'A stage in front of an attentive audience, spotlights on the speaker. The room is charged with expectation.',
    style:
      'Inspiring, confident, and empowering. Strong conviction and rising energy toward each key message. Encouraging, never aggressive.',
    pacing: 'Dynamic, building momentum through each point, with powerful pauses before the big lines.',
    accent: 'Clear and resonant pronunciation with firm, deliberate stress.',
    context: 'Perfect for motivational talks, coaching sessions, self-improvement content and calls to action.',
  }),
  preset('conversational-friend', 'Conversacional - Amigo', 'Tom casual e amigável', {
    profile: 'Friendly Chat',
    title: 'The Coffee Talk',
    scene:
      'A small café on a quiet afternoon, two cups on the table. A friend shares news in an easy, relaxed conversation.',
    style:
      'Casual, friendly, and relatable. Natural and spontaneous, with light humour and warmth. Sounds like talking, not reading.',
    pacing: 'Natural conversational rhythm, with small hesitations and easy pauses.',
    accent: 'Everyday, relaxed pronunciation that stays clear and understandable.',
    context: 'Perfect for podcasts between friends, informal explanations, messages and relaxed dialogue.',
  }),
  preset('dramatic-theater', 'Dramático - Teatro', 'Performance teatral expressiva', {
    profile: 'Theater Performer',
    title: 'The Stage Presence',
    scene: 'A grand theatre with velvet curtains and a single spotlight on the stage. The audience holds its breath.',
    style:
      'Dramatic and expressive. Wide emotional range, from hushed tension to full projection. Every line is performed with intention.',
    pacing: 'Varied and theatrical, with long suspenseful pauses and sudden bursts of intensity.',
    accent: 'Rich, projected articulation with strong, deliberate consonants.',
    context: 'Perfect for dramatic readings, monologues, poetry and performances with strong emotion.',
  }),
  preset('podcast-host', 'Podcast - Host Profissional', 'Apresentador de podcast envolvente', {
    profile: 'Podcast Host',
    title: 'The Deep Dive',
    scene:
      'A treated podcast studio with two microphones and headphones on the desk. The host settles in for a long, thoughtful episode.',
    style:
      'Engaging and conversational yet professional. Curious and confident, guiding the listener through ideas. Friendly authority.',
    pacing: 'Comfortable, steady pace with natural pauses for reflection and transitions.',
    accent: 'Clear, natural pronunciation with a warm microphone presence.',
    context: 'Perfect for podcast episodes, interviews, commentary and long-form discussions.',
  }),
  preset('audiobook-narrator', 'Audiobook - Narrador Literário', 'Narrador de audiolivros imersivo', {
    profile: 'Audiobook Narrator',
    title: 'The Literary Voice',
    scene:
      'A silent booth lined with acoustic panels, a manuscript on the stand. The narrator is ready for hours of immersive reading.',
    style:
      'Rich, immersive storytelling voice. Subtle shading for each character without overacting. Faithful to the rhythm of the prose.',
    pacing: 'Measured and consistent, letting descriptions breathe and quickening slightly in action scenes.',
    accent: 'Refined, clear pronunciation with careful attention to every word.',
    context: 'Perfect for novels, short stories, literary non-fiction and long-form narration.',
  }),
  preset('commercial-ad', 'Comercial - Anúncio Publicitário', 'Voz persuasiva para comerciais', {
    profile: 'Commercial Voice',
    title: 'The Pitch Perfect',
    scene: 'A professional studio during an advertising session, the script polished and the client listening in.',
    style:
      'Confident, persuasive, and upbeat. Highlights benefits with a smile and makes the offer sound irresistible. Polished and trustworthy.',
    pacing: 'Brisk and punchy, slowing down for the brand name and the call to action.',
    accent: 'Clean, polished pronunciation with crisp endings.',
    context: 'Perfect for advertisements, product launches, promotional videos and sales messages.',
  }),
  preset('tutorial-instructor', 'Tutorial - Instrutor Educacional', 'Professor claro e didático', {
    profile: 'Educational Instructor',
    title: 'The Patient Teacher',
    scene:
      'A bright classroom with a whiteboard full of diagrams. The teacher turns to the students with a reassuring smile.',
    style:
      'Clear, patient, and encouraging. Explains step by step and stresses the important terms. Never condescending.',
    pacing: 'Moderate and even, with short pauses after each step so the listener can follow.',
    accent: 'Very clear, careful pronunciation of every term.',
    context: 'Perfect for tutorials, online courses, how-to guides and training material.',
  }),
  preset('meditation-guide', 'Meditação - Guia Relaxante', 'Voz suave para meditação e relaxamento', {
    profile: 'Meditation Guide',
    title: 'The Peaceful Journey',
    scene: 'A quiet room at dusk with soft cushions and distant sounds of nature. The air is still and calm.',
    style:
      'Soft, soothing, and calming. Gentle and grounded, inviting the listener to let go. No sharp edges in the voice.',
    pacing: 'Very slow, with long, unhurried pauses that follow the rhythm of the breath.',
    accent: 'Smooth, soft pronunciation with a low, warm tone.',
    context: 'Perfect for guided meditations, relaxation sessions, breathing exercises and sleep content.',
  }),
  preset('gaming-streamer', 'Gaming - Streamer Animado', 'Streamer de games energético', {
    profile: 'Gaming Streamer',
    title: 'The Hype Machine',
    scene:
      'A gaming setup glowing with RGB lights, chat scrolling fast on the second screen. The match is about to start.',
    style:
      'High-energy, enthusiastic, and reactive. Playful trash talk and genuine excitement at every twist. Talks to the chat as a crowd of friends.',
    pacing: 'Fast and spontaneous, with sudden spikes of energy on big plays.',
    accent: 'Casual, youthful pronunciation that stays understandable at speed.',
    context: 'Perfect for gameplay commentary, stream intros, esports highlights and gaming videos.',
  }),
  preset('asmr-whisper', 'ASMR - Sussurro Relaxante', 'Voz suave estilo ASMR', {
    profile: 'ASMR Artist',
    title: 'The Gentle Whisper',
    scene: 'A dim, quiet room with a sensitive microphone just inches away. Everything is hushed and close.',
    style:
      'Extremely soft, intimate whisper. Delicate and tender, with gentle breaths between phrases. Close to the microphone, never harsh.',
    pacing: 'Slow and unhurried, with relaxed pauses and soft phrase endings.',
    accent: 'Soft, breathy articulation with gentle consonants.',
    context: 'Perfect for ASMR sessions, sleep aids, relaxation audio and intimate personal messages.',
  }),
  preset('corporate-presentation', 'Corporativo - Apresentação Executiva', 'Executivo confiante e profissional', {
    profile: 'Corporate Executive',
    title: 'The Boardroom Voice',
    scene:
      'A modern boardroom with glass walls and a presentation on the screen. Executives wait for the quarterly results.',
    style:
      'Professional, authoritative, and confident. Concise and composed, with clear emphasis on goals and numbers. Inspires trust.',
    pacing: 'Steady and deliberate, with brief pauses after key figures and conclusions.',
    accent: 'Polished, neutral business pronunciation.',
    context: 'Perfect for corporate presentations, institutional videos, reports and internal communications.',
  }),
  preset('children-storyteller', 'Infantil - Contador de Histórias', 'Narrador animado para crianças', {
    profile: "Children's Storyteller",
    title: 'The Magic Voice',
    scene: 'A colourful reading corner full of cushions and picture books. Children sit in a circle, eyes wide open.',
    style:
      'Playful, animated, and expressive. Bright and friendly, with fun voices for the characters. Full of wonder and warmth.',
    pacing: 'Lively but easy to follow, with playful pauses before surprises.',
    accent: 'Very clear, cheerful pronunciation with exaggerated melody.',
    context: "Perfect for children's stories, educational content for kids, songs and playful narrations.",
  }),
  preset('horror-narrator', 'Terror - Narrador Sombrio', 'Voz misteriosa para histórias de terror', {
    profile: 'Horror Narrator',
    title: 'The Dark Whisper',
    scene: 'An old house at midnight, rain against the windows and a candle flickering. Something creaks in the dark.',
    style:
      'Ominous, mysterious, and unsettling. Low and controlled, with tension that keeps growing. Hints of menace beneath the calm.',
    pacing: 'Slow and suspenseful, with long, uneasy pauses before every revelation.',
    accent: 'Dark, deliberate articulation with a low, breathy edge.',
    context: 'Perfect for horror stories, creepy tales, mysteries and suspense narrations.',
  }),
  preset('sports-commentator', 'Esportes - Comentarista Esportivo', 'Narrador esportivo empolgante', {
    profile: 'Sports Commentator',
    title: 'The Play-by-Play',
    scene:
      'A broadcast booth above a packed stadium, the crowd roaring below. The decisive moment of the match is coming.',
    style:
      'Energetic, passionate, and dynamic. Follows the action live and explodes with emotion at the big moments. Vivid and exciting.',
    pacing: 'Fast and urgent during the action, holding long notes on the climaxes.',
    accent: 'Strong, projected pronunciation that cuts through the crowd noise.',
    context: 'Perfect for sports narration, match highlights, competitions and exciting event coverage.',
  }),
  preset('romantic-audiobook', 'Romance - Narrador Sensual', 'Voz íntima para romance', {
    profile: 'Romance Narrator',
    title: 'The Intimate Voice',
    scene:
      'A candlelit room on a quiet evening, soft music far away. The story is told close, as a secret between two people.',
    style:
      'Warm, intimate, and emotionally rich. Tender and slightly breathy, with longing in the quiet moments. Sincere, never exaggerated.',
    pacing: 'Slow and flowing, lingering on the emotional lines and pausing in the tender moments.',
    accent: 'Soft, velvety pronunciation with gentle phrase endings.',
    context: 'Perfect for romance novels, love letters, poetry and emotional dialogues.',
  }),
  preset('documentary-explorer', 'Documentário - Explorador Aventureiro', 'Narrador de documentário de aventura', {
    profile: 'Adventure Documentary Host',
    title: "The Explorer's Journey",
    scene:
      'A mountain trail at dawn, mist over the valley and a backpack on the shoulder. A new discovery waits beyond the ridge.',
    style:
      'Adventurous, curious, and passionate. Shares each discovery with genuine wonder and respect for nature. Vivid and inviting.',
    pacing: 'Moderate and purposeful, speeding up in the exciting discoveries and slowing down for the landscapes.',
    accent: 'Clear, expressive pronunciation with a warm outdoor presence.',
    context: 'Perfect for adventure documentaries, travel videos, nature content and expedition stories.',
  }),
]);
