// The key store inside the desktop host, against a stand-in of its protected
// store, and the key checks against the Gemini stand-in. (jsdom has no
// browser database: the migration runs in Chromium, tests/browser.)
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';
import { geminiStandinSession } from '../../testing/geminiStandin';
import { geminiApiOrigin } from '../geminiApi';

type Keys = typeof import('./geminiKeys');
type Status = typeof import('./geminiKeyStatus');
let keys: Keys;
let status: Status;

const session = geminiStandinSession(geminiApiOrigin);

// The rotation counter lives with the module: a fresh one per test.
beforeEach(async () => {
  vi.resetModules();
  keys = await import('./geminiKeys');
  status = await import('./geminiKeyStatus');
});

afterEach(removeProtectedStore);

describe('the stored list', () => {
  test.each<[string, string | null, string[]]>([
    ['absent', null, []],
    ['empty', '', []],
    ['not JSON', 'AIza-solta', []],
    ['a JSON object', '{"keys":["a"]}', []],
    ['a JSON text', '"a"', []],
    ['a list, cleaned', '["  a  ", "", 7, null, "b", "   "]', ['a', 'b']],
    [
      'a list of 25',
      JSON.stringify(Array.from({ length: 25 }, (_, i) => `k${i + 1}`)),
      Array.from({ length: 20 }, (_, i) => `k${i + 1}`),
    ],
    ['a list with duplicates', '["a","a"]', ['a', 'a']],
  ])('%s', (_case, text, expected) => {
    expect(keys.parseStoredGeminiKeys(text)).toEqual(expected);
  });

  test('saving stores the cleaned list as JSON, an empty one as an empty array, and a refusal rejects', async () => {
    const store = installProtectedStore();
    await keys.saveGeminiKeys([' a ', '', 'b']);
    expect(store.secrets.get('gemini_keys')).toBe('["a","b"]');
    await keys.saveGeminiKeys([]);
    expect(store.secrets.get('gemini_keys')).toBe('[]');
    expect(await keys.loadGeminiKeys()).toEqual([]);

    store.refuse.secure_store_secret = 'Falha ao proteger segredo no Windows: sem chaveiro';
    await expect(keys.saveGeminiKeys(['c'])).rejects.toBe('Falha ao proteger segredo no Windows: sem chaveiro');
    expect(store.secrets.get('gemini_keys')).toBe('[]');
    store.refuse.secure_read_secret = 'Falha ao abrir segredo protegido no Windows: x';
    await expect(keys.loadGeminiKeys()).rejects.toBe('Falha ao abrir segredo protegido no Windows: x');
  });
});

describe('rotation', () => {
  test('hands out a, b, c, a; starts again at a after a save; stays inside a list that shrank', async () => {
    const store = installProtectedStore({ gemini_keys: '["a","b","c"]' });
    const take = async (count: number) => {
      const taken: string[] = [];
      for (let i = 0; i < count; i++) taken.push(await keys.nextGeminiKey());
      return taken;
    };
    expect(await take(4)).toEqual(['a', 'b', 'c', 'a']);
    await keys.saveGeminiKeys(['a', 'b', 'c']);
    expect(await take(2)).toEqual(['a', 'b']);

    // the counter stands at 2; the list shrinks to two keys elsewhere
    store.secrets.set('gemini_keys', '["x","y"]');
    expect(await take(3)).toEqual(['x', 'y', 'x']);
    store.secrets.set('gemini_keys', '[]');
    expect(await keys.nextGeminiKey()).toBe('');
  });

  test('two calls in flight receive successive keys', async () => {
    installProtectedStore({ gemini_keys: '["a","b","c"]' });
    expect(await Promise.all([keys.nextGeminiKey(), keys.nextGeminiKey(), keys.nextGeminiKey()])).toEqual([
      'a',
      'b',
      'c',
    ]);
  });
});

describe('the key checks', () => {
  test('a key test sends the key in its header only, and is true only for an accepted key', async () => {
    await session.standin.script({ invalid_keys: ['AIza-recusada'] });
    expect(await keys.testGeminiKey('AIza-aceita')).toBe(true);
    expect(await keys.testGeminiKey('AIza-recusada')).toBe(false);
    const log = await session.standin.log();
    expect(log.map((entry) => [entry.method, entry.path, entry.query, entry.key])).toEqual([
      ['GET', '/v1beta/models', {}, 'AIza-aceita'],
      ['GET', '/v1beta/models', {}, 'AIza-recusada'],
    ]);
  });

  test.each<{
    case: string;
    stored?: string;
    refuseRead?: boolean;
    invalid?: string[];
    drop?: boolean;
    expected: string;
  }>([
    { case: 'no keys', stored: '[]', expected: 'missing' },
    { case: 'only blank keys', stored: '["  "]', expected: 'missing' },
    { case: 'an accepted first key, trimmed', stored: '["  AIza-primeira  ","AIza-segunda"]', expected: 'valid' },
    {
      case: 'a refused first key',
      stored: '["AIza-primeira","AIza-segunda"]',
      invalid: ['AIza-primeira'],
      expected: 'invalid',
    },
    { case: 'no network', stored: '["AIza-primeira"]', drop: true, expected: 'invalid' },
    { case: 'a store that cannot be read', refuseRead: true, expected: 'invalid' },
  ])('the status with $case is $expected', async ({ stored, refuseRead, invalid, drop, expected }) => {
    const store = installProtectedStore(stored === undefined ? {} : { gemini_keys: stored });
    if (refuseRead) store.refuse.secure_read_secret = 'Falha ao abrir segredo protegido no Windows: x';
    await session.standin.script({
      invalid_keys: invalid ?? [],
      faults: drop ? [{ route: 'models', fault: 'drop' }] : [],
    });
    expect(await status.checkGeminiKeyStatus()).toBe(expected);
    const tested = (await session.standin.log()).map((entry) => entry.key);
    expect(tested).toEqual(expected === 'missing' || refuseRead ? [] : ['AIza-primeira']);
  });
});

describe('masking', () => {
  test.each<[string, string]>([
    ['AIzaSyA1234567890abcdefghijklmnopqrstuv', 'AIzaSyA1...stuv'],
    ['a'.repeat(32) + 'WXYZ', 'aaaaaaaa...WXYZ'],
    ['a'.repeat(30) + 'WXYZ', 'aaaaaaaa...XYZ'],
    ['ABCDEFGHIJKLMNOPQRST', 'ABCD...ST'],
    ['ABCDEFGHIJKL', 'ABC...L'],
    ['ABC', 'A...'],
    ['AB', '...'],
  ])('%s shows as %s', (key, masked) => {
    expect(keys.maskGeminiKey(key)).toBe(masked);
  });
});
