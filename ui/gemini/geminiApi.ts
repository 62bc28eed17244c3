// Where the Gemini API (v1beta) lives. The origin is a build setting; the
// key travels only in its header, never in an address.

declare const __MORVANE_GEMINI_ORIGIN__: string;

export const geminiApiOrigin: string = __MORVANE_GEMINI_ORIGIN__;

export function geminiApiUrl(path: string): string {
  return `${geminiApiOrigin}/v1beta/${path.replace(/^\/+/, '')}`;
}

export function geminiHeaders(apiKey: string, json = false): Record<string, string> {
  return json ? { 'Content-Type': 'application/json', 'x-goog-api-key': apiKey } : { 'x-goog-api-key': apiKey };
}
