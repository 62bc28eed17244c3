// A backend of the test on a real loopback socket: it answers each request
// from the test's function and records what arrived. The page's client finds
// it through the URL global, as it finds the real backend.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface ArrivedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  headers: IncomingMessage['headers'];
  body: Buffer;
}

export interface Answer {
  status?: number;
  // sent as JSON unless `raw` is given
  body?: unknown;
  raw?: string;
  // sent as they are, with this type (binary files)
  bytes?: Uint8Array;
  contentType?: string;
  // the connection is destroyed without an answer
  drop?: boolean;
}

export type Answerer = (request: ArrivedRequest) => Answer | Promise<Answer>;

export interface LoopbackBackend {
  url: string;
  requests: ArrivedRequest[];
  paths: () => string[];
  answer: (answerer: Answerer) => void;
  close: () => Promise<void>;
}

async function send(response: ServerResponse, answer: Answer) {
  if (answer.drop) {
    response.socket?.destroy();
    return;
  }
  if (answer.bytes) {
    response
      .writeHead(answer.status ?? 200, { 'Content-Type': answer.contentType ?? 'application/octet-stream' })
      .end(answer.bytes);
    return;
  }
  const text = answer.raw ?? JSON.stringify(answer.body ?? {});
  response.writeHead(answer.status ?? 200, { 'Content-Type': 'application/json' }).end(text);
}

export async function startLoopbackBackend(answerer: Answerer = () => ({})): Promise<LoopbackBackend> {
  const requests: ArrivedRequest[] = [];
  let current = answerer;
  const server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    const chunks: Buffer[] = [];
    request.on('data', (chunk: Buffer) => chunks.push(chunk));
    request.on('end', () => {
      const arrived = {
        method: request.method ?? '',
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        headers: request.headers,
        body: Buffer.concat(chunks),
      };
      requests.push(arrived);
      void Promise.resolve(current(arrived)).then((answer) => send(response, answer));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  const url = `http://127.0.0.1:${port}`;
  window.__MORVANE_BACKEND_URL__ = url;
  return {
    url,
    requests,
    paths: () => requests.map((request) => request.path),
    answer: (next) => {
      current = next;
    },
    close: () =>
      new Promise<void>((resolve) => {
        delete window.__MORVANE_BACKEND_URL__;
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

// Answers by path; a path without an entry answers 404.
export function byPath(
  table: Record<string, Answer | ((request: ArrivedRequest) => Answer | Promise<Answer>)>,
): Answerer {
  return (request) => {
    const entry = table[request.path];
    if (!entry) return { status: 404, body: { detail: 'Not Found' } };
    return typeof entry === 'function' ? entry(request) : entry;
  };
}
