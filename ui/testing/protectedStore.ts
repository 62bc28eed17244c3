// A page-side stand-in of the desktop host's protected store for tests in
// jsdom: secrets live in a map, each command can be made to refuse, and every
// call is recorded.
import type { DesktopBridge } from '../lib/shell/desktopBridge';

export interface ProtectedStore {
  secrets: Map<string, string>;
  calls: { command: string; args: Record<string, unknown> }[];
  // the host's message for the next calls of a command, until cleared
  refuse: Partial<Record<'secure_read_secret' | 'secure_store_secret', string>>;
}

export function installProtectedStore(secrets: Record<string, string> = {}): ProtectedStore {
  const store: ProtectedStore = { secrets: new Map(Object.entries(secrets)), calls: [], refuse: {} };
  const bridge: DesktopBridge = {
    invoke: async (command, args = {}) => {
      store.calls.push({ command, args });
      const refusal = store.refuse[command as keyof ProtectedStore['refuse']];
      if (refusal) throw refusal;
      const key = String(args.key);
      if (command === 'secure_read_secret') return store.secrets.get(key) ?? null;
      if (command === 'secure_store_secret') return void store.secrets.set(key, String(args.value));
      if (command === 'secure_delete_secret') return void store.secrets.delete(key);
      throw `Command ${command} not found`;
    },
    registerCallback: () => 0,
    unregisterCallback: () => {},
    deliver: () => {},
  };
  window.__MORVANE_BRIDGE__ = bridge;
  return store;
}

export function removeProtectedStore() {
  delete window.__MORVANE_BRIDGE__;
}
