import { loadGeminiKeys, testGeminiKey } from './geminiKeys';

export type GeminiKeyCheck = 'valid' | 'invalid' | 'missing';

// Tests the first key, outside the rotation; never fails: a store or
// network failure answers "invalid".
export async function checkGeminiKeyStatus(): Promise<GeminiKeyCheck> {
  try {
    const [first] = await loadGeminiKeys();
    const key = first?.trim() ?? '';
    if (key === '') return 'missing';
    return (await testGeminiKey(key)) ? 'valid' : 'invalid';
  } catch {
    return 'invalid';
  }
}
