// The interface's browser database: the Gemini key list outside the desktop
// host, and the records of the cloud pages. Every operation opens its own
// handle and closes it when its request is done.

import { createKeyedQueue } from './keyedQueue';

const DATABASE_NAME = 'morvane_db';
const DATABASE_VERSION = 2;
export const GEMINI_KEYS_STORE = 'gemini_keys';
export const APP_DATA_STORE = 'app_data';
const GEMINI_KEYS_ENTRY = 'keys';
const MAX_GEMINI_KEYS = 20;

type StoreName = typeof GEMINI_KEYS_STORE | typeof APP_DATA_STORE;

export function openUiDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE_NAME, DATABASE_VERSION);
    // A new database or one of an older version gets whichever store it
    // lacks; no data is moved.
    request.onupgradeneeded = () => {
      const database = request.result;
      for (const store of [GEMINI_KEYS_STORE, APP_DATA_STORE]) {
        if (!database.objectStoreNames.contains(store)) database.createObjectStore(store);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
    request.onblocked = () =>
      reject(new DOMException('A base de dados local está bloqueada por outra janela.', 'InvalidStateError'));
  });
}

export async function openUiStore(
  name: StoreName,
  mode: IDBTransactionMode = 'readonly',
): Promise<{ database: IDBDatabase; store: IDBObjectStore }> {
  const database = await openUiDatabase();
  try {
    return { database, store: database.transaction(name, mode).objectStore(name) };
  } catch (error) {
    database.close();
    throw error;
  }
}

async function readEntry(name: StoreName, key: string): Promise<unknown> {
  const { database, store } = await openUiStore(name);
  try {
    return await new Promise((resolve, reject) => {
      const request = store.get(key);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  } finally {
    database.close();
  }
}

// A write counts as done once its transaction has committed: a put whose
// commit fails (a full disk) is a failure, not a success.
async function changeEntry(name: StoreName, change: (store: IDBObjectStore) => IDBRequest): Promise<void> {
  const { database, store } = await openUiStore(name, 'readwrite');
  try {
    await new Promise<void>((resolve, reject) => {
      const transaction = store.transaction;
      const request = change(store);
      request.onerror = () => reject(request.error);
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error ?? request.error);
      transaction.onerror = () => reject(transaction.error ?? request.error);
    });
  } finally {
    database.close();
  }
}

// Writes to one entry never overlap, so the last one asked for is the one
// that stays.
const enqueueWrite = createKeyedQueue();
const queued = (name: StoreName, key: string, change: (store: IDBObjectStore) => IDBRequest) =>
  enqueueWrite(`${name}/${key}`, () => changeEntry(name, change));

export async function readDatabaseGeminiKeys(): Promise<string[]> {
  try {
    const stored = await readEntry(GEMINI_KEYS_STORE, GEMINI_KEYS_ENTRY);
    return Array.isArray(stored)
      ? stored.filter((entry): entry is string => typeof entry === 'string').slice(0, MAX_GEMINI_KEYS)
      : [];
  } catch {
    return [];
  }
}

export function writeDatabaseGeminiKeys(keys: readonly string[]): Promise<void> {
  const cleaned = keys
    .map((key) => key.trim())
    .filter((key) => key !== '')
    .slice(0, MAX_GEMINI_KEYS);
  return queued(GEMINI_KEYS_STORE, GEMINI_KEYS_ENTRY, (store) => store.put(cleaned, GEMINI_KEYS_ENTRY));
}

export function deleteDatabaseGeminiKeys(): Promise<void> {
  return queued(GEMINI_KEYS_STORE, GEMINI_KEYS_ENTRY, (store) => store.delete(GEMINI_KEYS_ENTRY));
}

// The webview hands a stored Blob back as a view of the database's own file,
// and once its entry is written again that view and, until the app restarts,
// every new read of the entry fail with NotFoundError. A read therefore only
// notes which blobs are such views (reading their bytes would cost as much
// as the stored audio); a write copies them into memory first.
const storedViews = new WeakSet<Blob>();
const memoryCopies = new WeakMap<Blob, Promise<Blob | null>>();

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype;

function noteStoredViews(value: unknown): void {
  if (value instanceof Blob) storedViews.add(value);
  else if (Array.isArray(value)) value.forEach(noteStoredViews);
  else if (isPlainObject(value)) Object.values(value).forEach(noteStoredViews);
}

export const isStoredView = (blob: Blob) => storedViews.has(blob);

// The blob's bytes in memory, once per blob; null when they cannot be read
// (a stored file cut short or gone). A blob made by the page is its own copy.
export function blobInMemory(blob: Blob): Promise<Blob | null> {
  if (!storedViews.has(blob)) return Promise.resolve(blob);
  let copy = memoryCopies.get(blob);
  if (!copy) {
    copy = blob.arrayBuffer().then(
      (bytes) => (bytes.byteLength === blob.size ? new Blob([bytes], { type: blob.type }) : null),
      () => null,
    );
    memoryCopies.set(blob, copy);
  }
  return copy;
}

// The value with every stored view replaced by its copy in memory, or by
// null when it cannot be read, so that one damaged blob costs only its field.
export async function withViewsInMemory(value: unknown): Promise<unknown> {
  if (value instanceof Blob) return blobInMemory(value);
  if (Array.isArray(value)) return Promise.all(value.map(withViewsInMemory));
  if (!isPlainObject(value)) return value;
  const fields = await Promise.all(
    Object.entries(value).map(async ([field, each]) => [field, await withViewsInMemory(each)] as const),
  );
  return Object.fromEntries(fields);
}

export async function readAppData<T = unknown>(key: string): Promise<T | null> {
  const value = await readEntry(APP_DATA_STORE, key);
  if (value === undefined) return null;
  noteStoredViews(value);
  return value as T;
}

export async function readAppDataOrNull<T = unknown>(key: string): Promise<T | null> {
  try {
    return await readAppData<T>(key);
  } catch {
    return null;
  }
}

export { readAppDataOrNull as tryReadAppData };

// Resolves once the value is stored. The copies are made inside the entry's
// chain, so a stored view is still readable when it is copied.
export function writeAppData(key: string, value: unknown): Promise<void> {
  return enqueueWrite(`${APP_DATA_STORE}/${key}`, async () => {
    const inMemory = await withViewsInMemory(value);
    await changeEntry(APP_DATA_STORE, (store) => store.put(inMemory, key));
  });
}

export function deleteAppData(key: string): Promise<void> {
  return queued(APP_DATA_STORE, key, (store) => store.delete(key));
}

// A read of an app_data entry that waits for every write to it asked for before.
export function readAppDataAfterWrites<T = unknown>(key: string): Promise<T | null> {
  return enqueueWrite(`${APP_DATA_STORE}/${key}`, () => readAppData<T>(key));
}

// Reads an entry and stores what `change` makes of it, with no other write
// to the entry in between.
export function updateAppData(key: string, change: (stored: unknown) => unknown): Promise<void> {
  return enqueueWrite(`${APP_DATA_STORE}/${key}`, async () => {
    const next = await withViewsInMemory(change(await readAppData(key)));
    await changeEntry(APP_DATA_STORE, (store) => store.put(next, key));
  });
}
