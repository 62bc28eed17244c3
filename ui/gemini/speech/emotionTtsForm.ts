// The settings of one cloud generation, with their defaults and the signature
// that ties a reviewed humanized text to the settings that produced it.

export type CreativityLevel = 1 | 2 | 3;

export interface HumanizationOptions {
  enableHumanization: boolean;
  enableCreativeAI: boolean;
  creativityLevel: CreativityLevel;
  addPauses: boolean;
  addHesitations: boolean;
  addConversational: boolean;
}

export interface EmotionTtsForm extends HumanizationOptions {
  text: string;
  voice: string;
  model: string;
  temperature: number;
  directionPromptId: string;
  customDirectionPrompt: string;
}

export type HumanizationToggles = Partial<
  Pick<HumanizationOptions, 'addPauses' | 'addHesitations' | 'addConversational'>
>;

export const creativityLevelNames: Readonly<Record<CreativityLevel, string>> = Object.freeze({
  1: 'Sutil',
  2: 'Médio',
  3: 'Intenso',
});

export function defaultHumanizationOptions(): HumanizationOptions {
  return {
    enableHumanization: false,
    enableCreativeAI: false,
    creativityLevel: 2,
    addPauses: true,
    addHesitations: true,
    addConversational: true,
  };
}

export function defaultEmotionTtsForm(): EmotionTtsForm {
  return {
    text: '',
    voice: 'Kore',
    model: 'gemini-3.1-flash-tts-preview',
    temperature: 1,
    ...defaultHumanizationOptions(),
    directionPromptId: 'none',
    customDirectionPrompt: '',
  };
}

export function humanizationSettingsSignature(form: HumanizationOptions): string {
  return JSON.stringify([
    form.enableHumanization,
    form.enableCreativeAI,
    form.creativityLevel,
    form.addPauses,
    form.addHesitations,
    form.addConversational,
  ]);
}

export function isSameSourceText(a: string, b: string): boolean {
  return a === b;
}
