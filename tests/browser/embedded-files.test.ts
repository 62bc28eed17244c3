import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { request, type IncomingHttpHeaders } from 'node:http';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';

import { startAssetServer } from '../support/asset-server';
import { repoRoot, toolBin } from '../support/paths';

const dist = path.join(repoRoot, 'ui', 'dist');
const assets = (...args: string[]) => execFileSync(toolBin('morvane-assets'), args, { maxBuffer: 64 * 1024 * 1024 });
const distFile = (name: string) => readFileSync(path.join(dist, name));
const distPaths = readdirSync(dist, { recursive: true, withFileTypes: true })
  .filter((entry) => entry.isFile())
  .map((entry) => '/' + path.relative(dist, path.join(entry.parentPath, entry.name)))
  .sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
const page = distFile('index.html');
const mainScript = /src="\.(\/assets\/[^"]+\.js)"/.exec(page.toString())![1];

// A request sent exactly as written, escapes and separators untouched, by a
// client that accepts compressed answers as a browser does.
function rawGet(url: string, target: string): Promise<{ headers: IncomingHttpHeaders; body: Buffer }> {
  return new Promise((resolve, reject) => {
    const { hostname, port } = new URL(url);
    request({ hostname, port, path: target, headers: { 'accept-encoding': 'br, gzip, deflate' } }, (response) => {
      const chunks: Buffer[] = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ headers: response.headers, body: Buffer.concat(chunks) }));
    })
      .on('error', reject)
      .end();
  });
}

describe('morvane-assets', () => {
  test('lists every file of the interface build', () => {
    expect(assets('list').toString().trimEnd().split('\n')).toEqual(distPaths);
  });

  test('answers each request path with the file the host would serve', () => {
    const cases: [string, Buffer][] = [
      ['/', page],
      ['/index.html', page],
      ['/index.html/', page],
      [`${mainScript}?x=1`, distFile(mainScript)],
      ['/voice%2Dpreviews/kore.wav', distFile('voice-previews/kore.wav')],
      ['/no/such/file', page],
      ['/nothing.js', page],
    ];
    for (const [request, expected] of cases) expect(assets('get', request).equals(expected), request).toBe(true);
  });

  // The install step patches the package's encoder to reuse its work arrays;
  // the executable must carry that file, not the package's own.
  test('serves the patched MP3 encoder file as the encoder script', () => {
    const encoders = distPaths.filter((name) => /^\/assets\/lamejs\.iife-[^/]+\.js$/.test(name));
    expect(encoders).toHaveLength(1);
    const lamejs = path.join(repoRoot, 'ui', 'node_modules', '@breezystack', 'lamejs', 'dist');
    const served = assets('get', encoders[0]);
    expect(served.equals(readFileSync(path.join(lamejs, 'lamejs.iife.js')))).toBe(true);
    expect(served.equals(readFileSync(path.join(lamejs, 'lamejs.iife.pristine.js')))).toBe(false);
  });

  test('shows the policy only for pages, with the hash of every script', () => {
    const pageHeaders = assets('headers', '/').toString();
    expect(pageHeaders).toMatch(
      /^Content-Type: text\/html; charset=utf-8\nContent-Security-Policy: default-src 'self'; script-src 'self' /,
    );
    const policy = /^Content-Security-Policy: (.*)$/m.exec(pageHeaders)![1];
    const scripts = distPaths.filter((name) => name.endsWith('.js'));
    expect(scripts.length).toBeGreaterThan(0);
    for (const script of scripts) {
      const hash = createHash('sha256')
        .update(distFile(script.slice(1)))
        .digest('base64');
      expect(policy).toContain(`'sha256-${hash}'`);
    }
    expect(assets('headers', mainScript).toString()).toBe('Content-Type: text/javascript; charset=utf-8\n');
    expect(assets('headers', '/voice-previews/kore.wav').toString()).toBe('Content-Type: audio/x-wav\n');
  });
});

describe('morvane-asset-serve', () => {
  let server: Awaited<ReturnType<typeof startAssetServer>>;
  beforeAll(async () => {
    server = await startAssetServer();
  });
  afterAll(() => server?.close());

  test('answers exactly as morvane-assets says the host does', async () => {
    const requests = [
      '/',
      '/index.html/',
      `${mainScript}?x=1`,
      `${mainScript}#top`,
      '/voice%2Dpreviews/kore.wav',
      '/no/such/file',
      '/../index.html',
      '/..%2F..%2Fetc%2Fpasswd',
      '/assets\\..\\index.html',
      '//assets//' + path.basename(mainScript),
      '/%zz%C3%28',
    ];
    for (const target of requests) {
      const answer = await rawGet(server.url, target);
      expect(answer.body.equals(assets('get', target)), target).toBe(true);
      const expected = assets('headers', target).toString();
      const shown =
        `Content-Type: ${answer.headers['content-type']}\n` +
        (answer.headers['content-security-policy']
          ? `Content-Security-Policy: ${answer.headers['content-security-policy']}\n`
          : '');
      expect(shown, target).toBe(expected);
    }
  });
});
