// The interface's modes: four local speech modes and three cloud pages.

export const LOCAL_MODES = ['tts', 'clone', 'design', 'voiceDesign'] as const;
export const CLOUD_MODES = ['emotion', 'emotion2', 'gemini'] as const;
export const APP_MODES = [...LOCAL_MODES, ...CLOUD_MODES] as const;

export type LocalMode = (typeof LOCAL_MODES)[number];
export type CloudMode = (typeof CLOUD_MODES)[number];
export type AppMode = (typeof APP_MODES)[number];

export function isLocalMode(mode: AppMode): mode is LocalMode {
  return (LOCAL_MODES as readonly string[]).includes(mode);
}

export function isAppMode(value: unknown): value is AppMode {
  return (APP_MODES as readonly unknown[]).includes(value);
}
