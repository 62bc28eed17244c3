import { randomUUID } from 'node:crypto';
import type { IncomingMessage } from 'node:http';

import { startDevServer } from './dev-server';

export type Settled = { ok: true; value: unknown } | { ok: false; error: unknown };

// A page on the development server that runs the bridge calls a test asks
// for, each as soon as it is asked and without waiting for the earlier
// ones, so that a call can be made while another is still pending. Its
// requests carry the session of the driver that served it: the page of an
// app that a test has just closed can outlive it for a moment, and its
// engine sends a waiting request again to whichever server holds the port
// by then, where it would take the next test's call.
const pageFor = (session: string) => `<!doctype html><meta charset="utf-8"><script>
  (async () => {
    const bridge = window.__MORVANE_BRIDGE__;
    const post = (path, body) => fetch(path + '?session=${session}', { method: 'POST', body: JSON.stringify(body) });
    const run = (job) => {
      const call = job.script ? Promise.resolve().then(() => new Function('bridge', job.script)(bridge))
                              : bridge.invoke(job.command, job.args);
      call.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))
          .then((result) => post('/result', { id: job.id, result }));
    };
    for (;;) run(await (await fetch('/next?session=${session}', { cache: 'no-store' })).json());
  })();
</script>`;

export interface BridgeDriver {
  // settles when the page first asks for a call: it has loaded, with the bridge
  loaded: Promise<void>;
  invoke(command: string, args?: unknown): Promise<Settled>;
  // Runs a function body with `bridge` in scope, for calls whose arguments
  // JSON cannot carry (a lone surrogate).
  run(script: string): Promise<Settled>;
  close(): Promise<void>;
}

export async function startBridgeDriver(): Promise<BridgeDriver> {
  const queued: object[] = [];
  const waiting: ((job: object) => void)[] = [];
  const results = new Map<number, (result: Settled) => void>();
  let nextId = 1;
  let pageLoaded = () => {};
  const loaded = new Promise<void>((resolve) => (pageLoaded = resolve));
  const session = randomUUID();
  const ours = (request: IncomingMessage) =>
    new URL(request.url ?? '/', 'http://127.0.0.1').searchParams.get('session') === session;
  const server = await startDevServer(pageFor(session), {
    '/next': (request, response) => {
      if (!ours(request)) return response.writeHead(410).end();
      pageLoaded();
      const send = (job: object) =>
        response
          .writeHead(200, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' })
          .end(JSON.stringify(job));
      const job = queued.shift();
      if (job) return send(job);
      waiting.push(send);
      // The page's engine may drop a waiting request and send it again on
      // a new connection; a job handed to the dropped one would be lost.
      response.on('close', () => {
        const at = waiting.indexOf(send);
        if (at >= 0) waiting.splice(at, 1);
      });
    },
    '/result': (request, response) => {
      if (!ours(request)) return response.writeHead(410).end();
      let body = '';
      request.setEncoding('utf8');
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        const { id, result } = JSON.parse(body);
        results.get(id)?.(result);
        results.delete(id);
        response.writeHead(204).end();
      });
    },
  });
  const submit = (job: object) =>
    new Promise<Settled>((resolve) => {
      const id = nextId++;
      results.set(id, resolve);
      const withId = { ...job, id };
      const taker = waiting.shift();
      if (taker) taker(withId);
      else queued.push(withId);
    });
  return {
    loaded,
    invoke: (command, args = {}) => submit({ command, args }),
    run: (script) => submit({ script }),
    close: server.close,
  };
}
