// The move of the keys an earlier version kept in the browser database into
// the protected store, against stand-ins of both: the database's reads wait
// until the test answers them, so each case sets the order of every step.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';

const database = vi.hoisted(() => {
  let answerAtOnce = false;
  const unanswered: (() => void)[] = [];
  const awaited: ((answer: () => void) => void)[] = [];
  const state = {
    keys: [] as string[],
    reset(keys: string[]) {
      state.keys = keys;
      answerAtOnce = false;
      unanswered.length = 0;
      awaited.length = 0;
    },
    // A read answers with what the list holds when it is answered.
    read: () =>
      new Promise<string[]>((resolve) => {
        const answer = () => resolve([...state.keys]);
        if (answerAtOnce) answer();
        else if (awaited.length > 0) awaited.shift()!(answer);
        else unanswered.push(answer);
      }),
    // The answer to the next read, once the store has asked for it.
    nextRead: () =>
      new Promise<() => void>((resolve) => {
        if (unanswered.length > 0) resolve(unanswered.shift()!);
        else awaited.push(resolve);
      }),
    answerEveryRead() {
      answerAtOnce = true;
      unanswered.splice(0).forEach((answer) => answer());
    },
  };
  return state;
});

vi.mock('../../lib/uiDatabase', () => ({
  readDatabaseGeminiKeys: database.read,
  deleteDatabaseGeminiKeys: async () => {
    database.keys = [];
  },
  deleteAppData: async () => {},
  writeDatabaseGeminiKeys: async (keys: string[]) => {
    database.keys = [...keys];
  },
}));

type Keys = typeof import('./geminiKeys');
let keys: Keys;

// The rotation counter and the clean-up mark live with the module: a fresh
// one per test.
beforeEach(async () => {
  vi.resetModules();
  keys = await import('./geminiKeys');
});

afterEach(removeProtectedStore);

describe('the move into the protected store', () => {
  test.each<[string, () => Promise<unknown>, unknown]>([
    ['a load', () => keys.loadGeminiKeys(), ['AIza-antiga']],
    ['a key in rotation', () => keys.nextGeminiKey(), 'AIza-antiga'],
  ])(
    '%s asked for while the keys move finds them, though the database is emptied before it could read there',
    async (_case, ask, expected) => {
      const store = installProtectedStore();
      database.reset(['AIza-antiga']);
      const moving = keys.loadGeminiKeys();
      const asked = ask();

      (await database.nextRead())();
      expect(await moving).toEqual(['AIza-antiga']);
      expect(store.secrets.get('gemini_keys')).toBe('["AIza-antiga"]');
      expect(database.keys).toEqual([]);

      database.answerEveryRead();
      expect(await asked).toEqual(expected);
    },
  );

  test('keys saved while the keys move stay, and the move still answers with the keys it moved', async () => {
    const store = installProtectedStore();
    database.reset(['AIza-antiga']);
    const moving = keys.loadGeminiKeys();
    const saving = keys.saveGeminiKeys(['AIza-nova']);

    (await database.nextRead())();
    database.answerEveryRead();
    expect(await moving).toEqual(['AIza-antiga']);
    await saving;
    expect(store.secrets.get('gemini_keys')).toBe('["AIza-nova"]');
    expect(await keys.loadGeminiKeys()).toEqual(['AIza-nova']);
    expect(database.keys).toEqual([]);
  });

  test('a refused store leaves the keys in the database, and the next load moves them', async () => {
    const store = installProtectedStore();
    database.reset(['AIza-antiga']);
    database.answerEveryRead();
    store.refuse.secure_store_secret = 'Falha ao proteger segredo no Windows: sem chaveiro';

    await expect(keys.loadGeminiKeys()).rejects.toBe('Falha ao proteger segredo no Windows: sem chaveiro');
    expect(database.keys).toEqual(['AIza-antiga']);
    expect(store.secrets.has('gemini_keys')).toBe(false);

    delete store.refuse.secure_store_secret;
    expect(await keys.loadGeminiKeys()).toEqual(['AIza-antiga']);
    expect(store.secrets.get('gemini_keys')).toBe('["AIza-antiga"]');
    expect(database.keys).toEqual([]);
  });
});
