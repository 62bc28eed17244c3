import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const REAL_GEMINI_ORIGIN = 'https://generativelanguage.googleapis.com';
const LOOPBACK_ORIGIN = /^http:\/\/127\.0\.0\.1:\d{1,5}$/;
const HTTPS_ORIGIN = /^https:\/\/[A-Za-z0-9.-]+(:\d{1,5})?$/;

// The Gemini API's origin is fixed when the interface is built (the
// MORVANE_GEMINI_ORIGIN setting, shared with the host's security policy).
// Only a test build may point it at the loopback stand-in.
function geminiOrigin(mode: string): string {
  const origin = process.env.MORVANE_GEMINI_ORIGIN || REAL_GEMINI_ORIGIN;
  if (HTTPS_ORIGIN.test(origin) || (mode === 'test' && LOOPBACK_ORIGIN.test(origin))) return origin;
  throw new Error(
    `MORVANE_GEMINI_ORIGIN must be an https origin${mode === 'test' ? ' or http://127.0.0.1:PORT' : ''}, not '${origin}'`,
  );
}

const TEST_FOLDERS = ['app', 'lib', 'components', 'models', 'gemini', 'audio', 'local', 'batch', 'emotion'];
const TESTS = TEST_FOLDERS.map((folder) => `${folder}/**/*.test.{ts,tsx}`);

// The test files that ask for Node's environment instead of jsdom's.
// Read beside this file, since a build may load the config from anywhere.
function nodeEnvironmentFiles(): string[] {
  const root = fileURLToPath(new URL('.', import.meta.url));
  return TEST_FOLDERS.flatMap((folder) =>
    readdirSync(root + folder, { recursive: true, encoding: 'utf8' })
      .map((name) => `${folder}/${name}`)
      .filter(
        (file) =>
          /\.test\.tsx?$/.test(file) && readFileSync(root + file, 'utf8').startsWith('// @vitest-environment node'),
      ),
  );
}

export default defineConfig(({ mode }) => ({
  base: './',
  plugins: [react(), tailwindcss()],
  define: {
    __MORVANE_GEMINI_ORIGIN__: JSON.stringify(geminiOrigin(mode)),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
  server: {
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./test-setup.ts'],
    // The jsdom files of a worker share its environment, which takes
    // seconds to set up; the set-up file gives each file fresh modules and
    // storage. The files in Node's environment, which pay for no such
    // set-up, keep a worker each: what they leave in Node's own state (its
    // HTTP connections, its timers) reaches no other file.
    projects: [
      { extends: true, test: { name: 'jsdom', include: TESTS, exclude: nodeEnvironmentFiles(), isolate: false } },
      { extends: true, test: { name: 'node', include: nodeEnvironmentFiles() } },
    ],
    // A file's first test also pays for its imports and the first render,
    // which take seconds on a small, busy machine.
    testTimeout: 20_000,
    // expect.poll gives up after 1 s of real time by default: too short there.
    expect: { poll: { timeout: 10_000 } },
  },
}));
