// Where the page reaches the backend now, as the page follows it. Inside the
// desktop host the address is unknown until the boot's start has answered:
// a request before then goes where no backend listens. Files of the backend
// that the page keeps are kept as the backend named them and drawn against
// the current address, so they play again from a backend that came back on
// another port.

import { useCallback, useSyncExternalStore } from 'react';

import { backendUrlOn, resolveBackendBaseUrl } from './backendClient';
import { writeStoredText } from './localStore';
import { announceChange, BACKEND_BASE_URL_KEY, BACKEND_PORT_KEY, changedEvent } from './storageKeys';

export interface StartBackendReply {
  port: number;
  base_url: string;
  source: string;
  backend_code_version: string | null;
}

const BOOT_START_SETTLED_EVENT = 'morvane:backend-start-settled';

// Events after which the known address may differ.
export const BACKEND_ADDRESS_EVENTS = [changedEvent(BACKEND_BASE_URL_KEY), BOOT_START_SETTLED_EVENT] as const;

let bootStartPending = false;

// Where a started backend listens: the window globals and the stored port
// and base URL, then the announcement that requests now go there. Raises
// when the storage refuses the port or the base URL.
export function publishBackendAddress(reply: StartBackendReply): void {
  window.__MORVANE_BACKEND_PORT__ = reply.port;
  window.__MORVANE_BACKEND_URL__ = reply.base_url;
  writeStoredText(BACKEND_PORT_KEY, String(reply.port));
  writeStoredText(BACKEND_BASE_URL_KEY, reply.base_url);
  announceChange(BACKEND_BASE_URL_KEY, reply.base_url);
}

export function beginBootStart(): void {
  bootStartPending = true;
}

// The boot's start has answered, whichever way.
export function settleBootStart(): void {
  bootStartPending = false;
  window.dispatchEvent(new Event(BOOT_START_SETTLED_EVENT));
}

// The base URL to ask, or null while the boot's start has not answered.
export const knownBackendAddress = (): string | null => (bootStartPending ? null : resolveBackendBaseUrl());

function subscribeBackendAddress(listener: () => void): () => void {
  for (const name of BACKEND_ADDRESS_EVENTS) window.addEventListener(name, listener);
  return () => {
    for (const name of BACKEND_ADDRESS_EVENTS) window.removeEventListener(name, listener);
  };
}

export const useKnownBackendAddress = (): string | null =>
  useSyncExternalStore(subscribeBackendAddress, knownBackendAddress);

// A kept file as the backend named it (a path, or an absolute address).
export const keptBackendFile = (file: string): string => file;

// Turns kept backend files into addresses on the current base; a new
// function whenever the base changes.
export function useBackendFileUrl(): (file: string) => string {
  const base = useSyncExternalStore(subscribeBackendAddress, resolveBackendBaseUrl);
  return useCallback((file: string) => backendUrlOn(base, file), [base]);
}
