// Names that come from outside the app (the Gemini voice catalogue, created
// voices, the backend's voices and presets, script files) are shown without
// the characters that could hide them or reorder the text around them:
// controls, direction marks, embeddings, overrides and isolates. Breaks and tabs
// become spaces; joiners that emoji and scripts need stay.
const BREAKS = /[\t\n\v\f\r\u0085\u2028\u2029]+/g;
const HIDDEN = /[\p{Cc}\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069\uFEFF]/gu;

export function plainName(name: string): string {
  return name.replace(BREAKS, ' ').replace(HIDDEN, '');
}
