// Local storage as the interface uses it. A webview may refuse storage or be
// full; readers then see no value, and the writers say whether they failed.

export function pageStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

export function readStoredText(key: string, storage: Storage | null = pageStorage()): string | null {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

// Raises when the storage refuses the write.
export function writeStoredText(key: string, value: string, storage: Storage | null = pageStorage()): void {
  storage?.setItem(key, value);
}

export function removeStoredKey(key: string, storage: Storage | null = pageStorage()): void {
  try {
    storage?.removeItem(key);
  } catch {
    // nothing stored can be left behind by a storage that cannot be reached
  }
}

// For records whose loss only costs a later page load its copy.
export function tryWriteStoredText(key: string, value: string, storage: Storage | null = pageStorage()): void {
  try {
    writeStoredText(key, value, storage);
  } catch {
    // full or refused: the page's own state still holds the value
  }
}
