// Where the local backend listens and how a request reaches it. Nothing is
// cached: a backend that restarts on another port is reached by the next
// request once the start-up records change.

import { readStoredText } from './localStore';
import { BACKEND_BASE_URL_KEY, BACKEND_PORT_KEY } from './storageKeys';

declare global {
  interface Window {
    __MORVANE_BACKEND_URL__?: unknown;
    __MORVANE_BACKEND_PORT__?: unknown;
  }
}

export const DEFAULT_BACKEND_BASE_URL = 'http://localhost:8000';
// The backend's conventional port on the IPv4 literal, the loopback name and
// the IPv6 literal (which the page's security policy cannot admit).
export const BACKEND_FALLBACK_BASES = ['http://127.0.0.1:8000', 'http://localhost:8000', 'http://[::1]:8000'];

export interface BackendRequestOptions {
  method?: string;
  body?: BodyInit | null;
  headers?: HeadersInit;
  signal?: AbortSignal;
  keepalive?: boolean;
}

export interface BackendClient {
  fetch(path: string, options?: BackendRequestOptions): Promise<Response>;
  fetchWithLocalFallback(path: string, options?: BackendRequestOptions): Promise<Response>;
}

function baseUrlFrom(value: unknown): string | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  return value.trim().replace(/\/+$/, '');
}

function portFrom(value: unknown): number | null {
  if (value === undefined || value === null) return null;
  if (typeof value === 'string' && !/^\s*\d+(\.\d+)?\s*$/.test(value)) return null;
  const port = Number(value);
  return Number.isInteger(port) && port >= 1 && port <= 65535 ? port : null;
}

const loopbackBase = (port: number) => `http://127.0.0.1:${port}`;

export function resolveBackendBaseUrl(): string {
  if (typeof window === 'undefined') return DEFAULT_BACKEND_BASE_URL;
  const fromUrlGlobal = baseUrlFrom(window.__MORVANE_BACKEND_URL__);
  if (fromUrlGlobal !== null) return fromUrlGlobal;
  const fromPortGlobal = portFrom(window.__MORVANE_BACKEND_PORT__);
  if (fromPortGlobal !== null) return loopbackBase(fromPortGlobal);
  const fromStoredUrl = baseUrlFrom(readStoredText(BACKEND_BASE_URL_KEY));
  if (fromStoredUrl !== null) return fromStoredUrl;
  const fromStoredPort = portFrom(readStoredText(BACKEND_PORT_KEY));
  if (fromStoredPort !== null) return loopbackBase(fromStoredPort);
  return DEFAULT_BACKEND_BASE_URL;
}

function normalisePath(path: string): string {
  return path.startsWith('/') ? path : `/${path}`;
}

// A path of the backend on the given base; an absolute address stays as it is.
export function backendUrlOn(baseUrl: string, pathOrUrl: string): string {
  if (/^https?:\/\//i.test(pathOrUrl)) return pathOrUrl;
  return baseUrl + normalisePath(pathOrUrl);
}

export function buildBackendHttpUrl(pathOrUrl: string): string {
  return backendUrlOn(resolveBackendBaseUrl(), pathOrUrl);
}

function parseAbsoluteUrl(text: string): URL | null {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

// The form in which the backend accepts one of its own audio addresses as a
// file argument.
export function toBackendRelativePath(addressOrPath: string): string {
  if (addressOrPath === '') return addressOrPath;
  const url = parseAbsoluteUrl(addressOrPath);
  if (url) return url.pathname.replace(/^\/+/, '') + url.search;
  return addressOrPath.replace(/^\/+/, '');
}

export { toBackendRelativePath as toBackendPath };

export function isAbortError(error: unknown): boolean {
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

function send(url: string, options: BackendRequestOptions): Promise<Response> {
  return fetch(url, {
    method: options.method,
    body: options.body,
    headers: options.headers ? new Headers(options.headers) : undefined,
    signal: options.signal,
    keepalive: options.keepalive,
  });
}

export function createBackendClient(fallbackBases: readonly string[] = BACKEND_FALLBACK_BASES): BackendClient {
  const fetchFromBackend = (path: string, options: BackendRequestOptions = {}) =>
    send(buildBackendHttpUrl(path), options);

  // An HTTP error status is an answer and is returned as it is; only a
  // request that got no answer is tried again on the loopback bases, one
  // at a time, and a cancellation never is.
  async function fetchWithLocalFallback(path: string, options: BackendRequestOptions = {}): Promise<Response> {
    let lastError: unknown;
    try {
      return await fetchFromBackend(path, options);
    } catch (error) {
      if (isAbortError(error)) throw error;
      lastError = error;
    }
    const relative = normalisePath(path);
    for (const base of fallbackBases) {
      try {
        return await send(base + relative, options);
      } catch (error) {
        if (isAbortError(error)) throw error;
        lastError = error;
      }
    }
    throw lastError;
  }

  return { fetch: fetchFromBackend, fetchWithLocalFallback };
}
