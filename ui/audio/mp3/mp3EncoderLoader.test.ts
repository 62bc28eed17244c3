import { afterEach, beforeEach, expect, test, vi } from 'vitest';

type Loader = typeof import('./mp3EncoderLoader');
let loader: Loader;

beforeEach(async () => {
  vi.resetModules();
  loader = await import('./mp3EncoderLoader');
});
afterEach(() => {
  document.head.replaceChildren();
  delete window.lamejs;
});

const scripts = () => [...document.head.querySelectorAll('script')];
const library = { Mp3Encoder: class {} } as never;

function finish(event: 'load' | 'error', global?: unknown) {
  const [script] = scripts();
  if (global) window.lamejs = global as never;
  script.dispatchEvent(new Event(event));
}

test('every caller shares one asynchronous script element of the encoder file', async () => {
  const first = loader.loadMp3Encoder();
  const second = loader.loadMp3Encoder();
  expect(scripts()).toHaveLength(1);
  expect(scripts()[0].async).toBe(true);
  expect(scripts()[0].getAttribute('src')).toMatch(/lamejs\.iife\.js$/);
  finish('load', library);
  await expect(first).resolves.toBe(library);
  await expect(second).resolves.toBe(library);
  await expect(loader.loadMp3Encoder()).resolves.toBe(library);
  expect(scripts()).toHaveLength(1);
});

test.each([
  { event: 'error' as const, global: undefined, message: 'Não foi possível abrir o conversor MP3 local.' },
  { event: 'load' as const, global: undefined, message: 'O conversor MP3 local não carregou.' },
  { event: 'load' as const, global: { WavHeader: class {} }, message: 'O conversor MP3 local não carregou.' },
])(
  'a script that ends with $event and $global fails, leaves no element, and the next call loads again',
  async ({ event, global, message }) => {
    const failed = loader.loadMp3Encoder();
    finish(event, global);
    await expect(failed).rejects.toThrow(message);
    expect(scripts()).toHaveLength(0);

    const retried = loader.loadMp3Encoder();
    expect(scripts()).toHaveLength(1);
    finish('load', library);
    await expect(retried).resolves.toBe(library);
  },
);
