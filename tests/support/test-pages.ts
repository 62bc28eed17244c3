import { readdirSync, readFileSync, statSync } from 'node:fs';
import type { IncomingMessage, ServerResponse } from 'node:http';
import path from 'node:path';

import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { build } from 'vite';

import { REAL_GEMINI_ORIGIN } from './gemini-standin';
import { buildDir, repoRoot } from './paths';

const pagesRoot = path.join(repoRoot, 'tests', 'pages');

// Builds the test-only pages (the component gallery, the library probe, the
// cloud audio tools, the batch page's set-up and the whole batch page, and the
// reference audio stand-in) with the interface's own stylesheet and public
// files, outside the interface's build.
export async function buildTestPages(): Promise<string> {
  const outDir = path.join(buildDir, 'test-pages');
  await build({
    root: pagesRoot,
    configFile: false,
    logLevel: 'error',
    base: './',
    publicDir: path.join(repoRoot, 'ui', 'public'),
    plugins: [react(), tailwindcss()],
    // the release origin, which the browser tests route to the stand-in
    define: { __MORVANE_GEMINI_ORIGIN__: JSON.stringify(REAL_GEMINI_ORIGIN) },
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: {
        input: Object.fromEntries(
          ['gallery', 'probe', 'audio', 'batch', 'batch-run', 'reference'].map((name) => [
            name,
            path.join(pagesRoot, `${name}.html`),
          ]),
        ),
      },
    },
  });
  return outDir;
}

const types: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wav': 'audio/wav',
};

// One route per built file, for the development-origin server.
export function folderRoutes(
  dir: string,
): Record<string, (request: IncomingMessage, response: ServerResponse) => void> {
  const routes: Record<string, (request: IncomingMessage, response: ServerResponse) => void> = {};
  const walk = (folder: string) => {
    for (const name of readdirSync(folder)) {
      const file = path.join(folder, name);
      if (statSync(file).isDirectory()) {
        walk(file);
        continue;
      }
      const body = readFileSync(file);
      const type = types[path.extname(file)] ?? 'application/octet-stream';
      routes['/' + path.relative(dir, file).split(path.sep).join('/')] = (_, response) => {
        response.writeHead(200, { 'Content-Type': type }).end(body);
      };
    }
  };
  walk(dir);
  return routes;
}

// The interface built as a test build whose Gemini origin is `geminiOrigin`
// (the loopback stand-in); the release build can never point there. It is
// otherwise the shipped build: the test runner's NODE_ENV would make it
// React's development build.
export async function buildTestInterface(geminiOrigin: string): Promise<string> {
  const root = path.join(repoRoot, 'ui');
  const outDir = path.join(buildDir, 'test-interface');
  const settings = { MORVANE_GEMINI_ORIGIN: geminiOrigin, NODE_ENV: 'production' };
  const previous = Object.fromEntries(Object.keys(settings).map((name) => [name, process.env[name]]));
  Object.assign(process.env, settings);
  try {
    await build({
      root,
      configFile: path.join(root, 'vite.config.ts'),
      mode: 'test',
      logLevel: 'error',
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    for (const [name, value] of Object.entries(previous)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
  }
  return outDir;
}
