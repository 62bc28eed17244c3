import type { Page } from 'playwright-core';

export interface StandinBridgeOptions {
  version?: string;
  // Answered at once (or after `startDelayMs` on the page's clock);
  // otherwise the test settles each start itself.
  startReply?: unknown;
  startDelayMs?: number;
  // The protected store's secrets at the start of each page.
  secrets?: Record<string, string>;
  // What `read_clipboard_text` answers; without it the command is unknown.
  clipboardText?: string;
  // Reads of the protected store wait until `__standin.releaseSecretReads()`.
  holdSecretReads?: boolean;
}

// What the stand-in saw, and the test's hold on it, as `window.__standin`.
interface StandinRecorder {
  calls: { command: string; args: Record<string, unknown> }[];
  events: [string, unknown][];
  writes: [string, string][];
  removals: string[];
  pendingStarts: () => number;
  heldSecretReads: () => number;
  releaseSecretReads: () => void;
  secrets: () => Record<string, string>;
  refuse: Record<string, string>;
  emit: (event: string, payload: unknown) => void;
  settleStart: (outcome: { value?: unknown; error?: unknown }) => void;
}

declare global {
  interface Window {
    __standin: StandinRecorder;
  }
}

// A page-side stand-in for the desktop host's bridge object: it records
// every call, every storage write and removal, and the window events of the
// start-up records; it answers the shell's platform commands, keeps the
// protected store's secrets (a command named in `refuse` is refused with
// that message), holds `start_backend` until the test settles it, and emits
// native events to the page's subscriptions.
function installStandinBridge(options: StandinBridgeOptions) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const events: [string, unknown][] = [];
  const writes: [string, string][] = [];
  const removals: string[] = [];
  const callbacks = new Map<number, (payload: unknown) => void>();
  const subscriptions = new Map<string, Set<number>>();
  const starts: { resolve: (value: unknown) => void; reject: (reason: unknown) => void }[] = [];
  const secrets = new Map(Object.entries(options.secrets ?? {}));
  const refuse: Record<string, string> = {};
  let heldReads: (() => void)[] | null = options.holdSecretReads ? [] : null;
  let nextCallback = 1;

  for (const key of ['startup_status', 'startup_issue', 'code_version', 'runtime_download_progress']) {
    const name = `morvane_backend_${key}_changed`;
    window.addEventListener(name, (event) => events.push([name, (event as CustomEvent).detail]));
  }
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key: string, value: string) {
    writes.push([key, value]);
    return setItem.call(this, key, value);
  };
  const removeItem = Storage.prototype.removeItem;
  Storage.prototype.removeItem = function (key: string) {
    removals.push(key);
    return removeItem.call(this, key);
  };

  const bridge = {
    invoke(command: string, args: Record<string, unknown> = {}) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      if (refuse[command]) return Promise.reject(refuse[command]);
      switch (command) {
        case 'event.listen': {
          const ids = subscriptions.get(args.event as string) ?? new Set<number>();
          ids.add(args.handler as number);
          subscriptions.set(args.event as string, ids);
          return Promise.resolve(null);
        }
        case 'event.unlisten':
          subscriptions.get(args.event as string)?.delete(args.handler as number);
          return Promise.resolve(null);
        case 'app.version':
          return Promise.resolve(options.version ?? '1.0.3-beta.15');
        case 'secure_read_secret':
          if (heldReads)
            return new Promise((resolve) => heldReads!.push(() => resolve(secrets.get(args.key as string) ?? null)));
          return Promise.resolve(secrets.get(args.key as string) ?? null);
        case 'secure_store_secret':
          secrets.set(args.key as string, args.value as string);
          return Promise.resolve(null);
        case 'secure_delete_secret':
          secrets.delete(args.key as string);
          return Promise.resolve(null);
        case 'read_clipboard_text':
          if (options.clipboardText !== undefined) return Promise.resolve(options.clipboardText);
          return Promise.reject(`Command ${command} not found`);
        case 'start_backend':
          if (options.startReply !== undefined && options.startDelayMs !== undefined) {
            return new Promise((resolve) => setTimeout(() => resolve(options.startReply), options.startDelayMs));
          }
          if (options.startReply !== undefined) return Promise.resolve(options.startReply);
          return new Promise((resolve, reject) => starts.push({ resolve, reject }));
        default:
          return Promise.reject(`Command ${command} not found`);
      }
    },
    registerCallback(callback: (payload: unknown) => void) {
      callbacks.set(nextCallback, callback);
      return nextCallback++;
    },
    unregisterCallback(id: number) {
      callbacks.delete(id);
    },
    deliver(id: number, payload: string) {
      callbacks.get(id)?.(JSON.parse(payload));
    },
  };
  Object.defineProperty(window, '__MORVANE_BRIDGE__', { value: Object.freeze(bridge) });
  window.__standin = {
    calls,
    events,
    writes,
    removals,
    pendingStarts: () => starts.length,
    heldSecretReads: () => heldReads?.length ?? 0,
    releaseSecretReads() {
      const held = heldReads ?? [];
      heldReads = null;
      for (const read of held) read();
    },
    secrets: () => Object.fromEntries(secrets),
    refuse,
    emit(event: string, payload: unknown) {
      for (const id of subscriptions.get(event) ?? []) bridge.deliver(id, JSON.stringify(payload));
    },
    settleStart(outcome: { value?: unknown; error?: unknown }) {
      const start = starts.shift()!;
      if ('error' in outcome) start.reject(outcome.error);
      else start.resolve(outcome.value);
    },
  };
}

export async function addStandinBridge(page: Page, options: StandinBridgeOptions = {}): Promise<void> {
  await page.addInitScript(installStandinBridge, options);
}
