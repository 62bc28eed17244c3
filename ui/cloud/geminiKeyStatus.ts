import { loadGeminiKeys } from './geminiKeys';

export type GeminiKeyCheck = 'valid' | 'invalid' | 'missing';

const GEMINI_MODELS_URL = 'https://generativelanguage.googleapis.com/v1beta/models';

// Tests the first key against the API's model list; never fails.
export async function checkGeminiKeyStatus(): Promise<GeminiKeyCheck> {
  try {
    const [first] = await loadGeminiKeys();
    const key = first?.trim() ?? '';
    if (key === '') return 'missing';
    const response = await fetch(GEMINI_MODELS_URL, { headers: { 'x-goog-api-key': key } });
    return response.ok ? 'valid' : 'invalid';
  } catch {
    return 'invalid';
  }
}
