// The six attributes a designed voice is described by: the options the panel
// offers, the short English instruction the engine receives, and the
// Portuguese description the voice is saved under.

export interface VoiceDesignAttributes {
  gender: string;
  age: string;
  tone: string;
  energy: string;
  texture: string;
  delivery: string;
}

export type VoiceDesignAttribute = keyof VoiceDesignAttributes;

export interface AttributeOption {
  value: string;
  label: string;
  // what the option adds to the instruction; empty adds nothing
  words: string;
}

export interface AttributeDefinition {
  attribute: VoiceDesignAttribute;
  label: string;
  options: readonly AttributeOption[];
}

const option = (value: string, label: string, words = ''): AttributeOption => ({ value, label, words });

// In the panel's order.
export const VOICE_DESIGN_ATTRIBUTES: readonly AttributeDefinition[] = [
  {
    attribute: 'gender',
    label: 'Identidade',
    options: [
      option('feminine', 'Feminina', 'female'),
      option('masculine', 'Masculina', 'male'),
      option('androgynous', 'Andrógina'),
    ],
  },
  {
    attribute: 'age',
    label: 'Faixa etaria',
    options: [
      option('young_adult', 'Jovem adulta', 'young adult'),
      option('adult', 'Adulta', 'middle-aged'),
      option('mature', 'Maduro', 'elderly'),
    ],
  },
  {
    attribute: 'tone',
    label: 'Tom',
    options: [
      option('warm', 'Quente'),
      option('calm', 'Calma'),
      option('confident', 'Confiante'),
      option('bright', 'Brilhante'),
    ],
  },
  {
    attribute: 'energy',
    label: 'Energia',
    options: [option('soft', 'Suave'), option('balanced', 'Equilibrada'), option('dynamic', 'Dinâmica')],
  },
  {
    attribute: 'texture',
    label: 'Textura',
    options: [
      option('clean', 'Limpa', 'moderate pitch'),
      option('velvety', 'Aveludada', 'moderate pitch'),
      option('deep', 'Grave', 'low pitch'),
      option('airy', 'Aérea', 'high pitch'),
    ],
  },
  {
    attribute: 'delivery',
    label: 'Entrega',
    options: [
      option('natural', 'Natural'),
      option('narrative', 'Narrativa'),
      option('commercial', 'Comercial'),
      option('cinematic', 'Cinematográfica'),
    ],
  },
];

export const DEFAULT_VOICE_DESIGN_ATTRIBUTES: Readonly<VoiceDesignAttributes> = {
  gender: 'feminine',
  age: 'adult',
  tone: 'warm',
  energy: 'balanced',
  texture: 'clean',
  delivery: 'natural',
};

const definitionOf = (attribute: VoiceDesignAttribute) =>
  VOICE_DESIGN_ATTRIBUTES.find((definition) => definition.attribute === attribute) ?? VOICE_DESIGN_ATTRIBUTES[0];

const exactOption = (attribute: VoiceDesignAttribute, value: string) =>
  definitionOf(attribute).options.find((entry) => entry.value === value);

// An unknown value reads as the attribute's first option.
export function findAttributeOption(attribute: VoiceDesignAttribute, value: string): AttributeOption {
  return exactOption(attribute, value) ?? definitionOf(attribute).options[0];
}

// The defaults with whatever a saved design gives for the six attributes.
export function overlayAttributes(saved: Readonly<Record<string, string>>): VoiceDesignAttributes {
  const attributes = { ...DEFAULT_VOICE_DESIGN_ATTRIBUTES };
  for (const { attribute } of VOICE_DESIGN_ATTRIBUTES) {
    const value = saved[attribute];
    if (typeof value === 'string') attributes[attribute] = value;
  }
  return attributes;
}

const ENGLISH = /(?<![\p{L}\p{N}_])(?:en|english)(?![\p{L}\p{N}_])/u;

// Only gender, age and texture shape the instruction; an age or texture the
// table does not know reads as the middle of its range.
export function buildVoiceDesignInstruct(
  attributes: VoiceDesignAttributes,
  languageName: string,
  languageCode: string,
): string {
  const items = [
    exactOption('gender', attributes.gender)?.words ?? '',
    exactOption('age', attributes.age)?.words ?? 'middle-aged',
    exactOption('texture', attributes.texture)?.words ?? 'moderate pitch',
    ENGLISH.test(`${languageName} ${languageCode}`.toLowerCase()) ? 'american accent' : '',
  ];
  return [...new Set(items.filter((item) => item !== ''))].join(', ');
}

export function buildVoiceDesignDescription(attributes: VoiceDesignAttributes, languageLabel: string): string {
  const items = [
    findAttributeOption('gender', attributes.gender).label,
    findAttributeOption('tone', attributes.tone).label,
    findAttributeOption('delivery', attributes.delivery).label,
    languageLabel || 'Idioma',
  ];
  return `Voice design · ${items.join(' · ')}`;
}
