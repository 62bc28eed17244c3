// The interface's way to the desktop host. Each piece of the bridge module is
// loaded on first use; outside the host every wrapper degrades quietly,
// except storing a secret, which refuses.

import type { NativeEvent, UnlistenFn } from './shell/events';

export type { NativeEvent, UnlistenFn };

export const PROTECTED_STORE_UNAVAILABLE = 'Armazenamento protegido indisponível fora do app instalado.';

export function isInsideDesktopHost(): boolean {
  return typeof window !== 'undefined' && window.__MORVANE_BRIDGE__ !== undefined;
}

// A module fetched once and kept; a failed fetch is tried again next time.
function lazyModule<M>(load: () => Promise<M>): () => Promise<M> {
  let loading: Promise<M> | undefined;
  return () =>
    (loading ??= load().catch((error: unknown) => {
      loading = undefined;
      throw error;
    }));
}

const commandsModule = lazyModule(() => import('./shell/commands'));
const eventsModule = lazyModule(() => import('./shell/events'));
const appModule = lazyModule(() => import('./shell/app'));

export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  return (await commandsModule()).invoke<T>(command, args);
}

// The event piece itself, for a caller that must not subscribe once it has
// gone away while the piece was loading.
export const loadEventBridge = eventsModule;

export async function listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<UnlistenFn> {
  return (await eventsModule()).listen<T>(event, handler);
}

export async function getVersion(): Promise<string> {
  return (await appModule()).getVersion();
}

export async function readProtectedSecret(key: string): Promise<string | null> {
  if (!isInsideDesktopHost()) return null;
  const value = await invoke<unknown>('secure_read_secret', { key });
  return typeof value === 'string' ? value : null;
}

export async function storeProtectedSecret(key: string, value: string): Promise<void> {
  if (!isInsideDesktopHost()) throw new Error(PROTECTED_STORE_UNAVAILABLE);
  await invoke('secure_store_secret', { key, value });
}

export async function deleteProtectedSecret(key: string): Promise<void> {
  if (!isInsideDesktopHost()) return;
  await invoke('secure_delete_secret', { key });
}
