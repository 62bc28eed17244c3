// @vitest-environment node
// Requests over real loopback servers; the fallback bases are servers (or
// closed ports) of the test, never the shared port 8000.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { createBackendClient } from './backendClient';

interface TestServer {
  url: string;
  port: number;
  requests: { method: string; url: string; headers: IncomingMessage['headers'] }[];
  close: () => Promise<void>;
}

const servers: TestServer[] = [];

async function startServer(answer: (request: IncomingMessage, response: ServerResponse) => void): Promise<TestServer> {
  const requests: TestServer['requests'] = [];
  const server: Server = createServer((request, response) => {
    requests.push({ method: request.method ?? '', url: request.url ?? '', headers: request.headers });
    answer(request, response);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  const handle = {
    url: `http://127.0.0.1:${port}`,
    port,
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
  servers.push(handle);
  return handle;
}

// A port on which nothing listens: a server's, once it has been closed.
async function closedPort(): Promise<string> {
  const server = await startServer(() => {});
  await server.close();
  servers.splice(servers.indexOf(server), 1);
  return server.url;
}

const json = (status: number, body: unknown) => (_: IncomingMessage, response: ServerResponse) => {
  response.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(body));
};

function portOfFailure(error: unknown): number | undefined {
  return ((error as { cause?: { port?: number } }).cause ?? {}).port;
}

beforeEach(() => {
  (globalThis as { window?: unknown }).window = globalThis;
});

afterEach(async () => {
  delete (globalThis as { window?: unknown }).window;
  delete (globalThis as { __MORVANE_BACKEND_URL__?: unknown }).__MORVANE_BACKEND_URL__;
  while (servers.length) await servers.pop()!.close();
});

function recordBackend(url: string) {
  (globalThis as { __MORVANE_BACKEND_URL__?: unknown }).__MORVANE_BACKEND_URL__ = url;
}

describe('BackendClient', () => {
  test('fetch sends the caller’s options and returns any status', async () => {
    const backend = await startServer(json(500, { detail: 'quebrou' }));
    recordBackend(backend.url);
    const response = await createBackendClient([]).fetch('model/load?profile=q8_native', {
      method: 'POST',
      headers: { 'x-morvane-generation-id': 'g-1' },
      body: 'x',
    });
    expect(response.status).toBe(500);
    expect(backend.requests).toEqual([
      expect.objectContaining({ method: 'POST', url: '/model/load?profile=q8_native' }),
    ]);
    expect(backend.requests[0].headers['x-morvane-generation-id']).toBe('g-1');
  });

  test('an HTTP error on the recorded base is not retried on the fallback bases', async () => {
    const backend = await startServer(json(500, {}));
    const fallback = await startServer(json(200, {}));
    recordBackend(backend.url);
    const response = await createBackendClient([fallback.url]).fetchWithLocalFallback('/health');
    expect(response.status).toBe(500);
    expect(fallback.requests).toHaveLength(0);
  });

  test('a refused recorded base is retried on the fallback bases in order, the refused one included', async () => {
    const refused = await closedPort();
    const second = await startServer(json(200, { ok: 2 }));
    const third = await startServer(json(200, { ok: 3 }));
    recordBackend(refused);
    const client = createBackendClient([refused, second.url, third.url]);
    const response = await client.fetchWithLocalFallback('transcription/model/status');
    expect(await response.json()).toEqual({ ok: 2 });
    expect(second.requests.map((request) => request.url)).toEqual(['/transcription/model/status']);
    expect(third.requests).toHaveLength(0);
    await expect(client.fetch('/transcription/model/status')).rejects.toThrow(TypeError);
  });

  test('when every base fails, the error of the last base is raised', async () => {
    const bases = [await closedPort(), await closedPort(), await closedPort()];
    recordBackend(await closedPort());
    const error = await createBackendClient(bases)
      .fetchWithLocalFallback('/health')
      .catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(TypeError);
    expect(portOfFailure(error)).toBe(Number(new URL(bases[2]).port));
  });

  test('an aborted request fails with the abort error and is never retried', async () => {
    const hanging = await startServer(() => {});
    const fallback = await startServer(json(200, {}));
    recordBackend(hanging.url);
    const controller = new AbortController();
    const pending = createBackendClient([fallback.url]).fetchWithLocalFallback('/health', {
      signal: controller.signal,
    });
    while (hanging.requests.length === 0) await new Promise((resolve) => setTimeout(resolve, 5));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(fallback.requests).toHaveLength(0);
  });
});
