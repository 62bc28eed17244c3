import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';

import type { Json } from './json';

// Stands in for the development server on 127.0.0.1:1420 that the
// development build loads its page from. Pages post their findings back to
// "/report". Other test runs may hold the port for a while, so binding
// retries.
export async function startDevServer(
  page: string,
  routes: Record<string, (request: IncomingMessage, response: ServerResponse) => void> = {},
): Promise<{ reports: Promise<Json>; close: () => Promise<void> }> {
  let deliver: (value: Json) => void = () => {};
  const reports = new Promise<Json>((resolve) => (deliver = resolve));
  const server: Server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1:1420');
    const route = routes[url.pathname];
    if (route) return route(request, response);
    if (url.pathname === '/report' && request.method === 'POST') {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        deliver(JSON.parse(body));
        response.writeHead(204).end();
      });
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(page);
  });
  for (let attempt = 0; ; attempt++) {
    try {
      await new Promise<void>((resolve, reject) => {
        server.once('error', reject);
        server.listen(1420, '127.0.0.1', () => {
          server.off('error', reject);
          resolve();
        });
      });
      break;
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'EADDRINUSE' || attempt >= 240) throw error;
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }
  return {
    reports,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
