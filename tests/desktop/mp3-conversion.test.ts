// The MP3 conversion in the real window's engine: the audio test page in the
// development host. What its workers join is byte for byte what the page
// alone makes, a short file the page converts alone whatever the cores, and
// without workers the page still converts.
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterAll, expect, test } from 'vitest';

import { runScenarioInDevHost } from '../support/dev-host-scenario';
import { tempDir } from '../support/process';
import { buildTestPages } from '../support/test-pages';

const cleanups: (() => unknown)[] = [];
afterAll(async () => {
  while (cleanups.length) await cleanups.pop()!();
});

// Each conversion as { type, workers started, bytes in Base64 }.
const scenario = `
  await until(() => window.morvaneAudio, 'the audio page');
  const { convertWavToMp3, voiceLikeWav } = window.morvaneAudio;
  let started = 0;
  const CountedWorker = class extends window.Worker {
    constructor(...args) {
      super(...args);
      started += 1;
    }
  };
  // On a machine of \`cores\` cores (one is left to the page), or without
  // workers when null.
  const convert = async (seconds, cores) => {
    window.Worker = cores === null ? undefined : CountedWorker;
    Object.defineProperty(navigator, 'hardwareConcurrency', { configurable: true, get: () => cores ?? 1 });
    started = 0;
    const mp3 = await convertWavToMp3(voiceLikeWav(seconds));
    const bytes = new Uint8Array(await mp3.arrayBuffer());
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return { type: mp3.type, started, base64: btoa(text) };
  };
  post({ joined: await convert(612.3, 4), short: await convert(3, 8), alone: await convert(612.3, null) });
`;

const probe = (base64: string) => {
  const folder = tempDir('morvane-window-mp3-');
  try {
    const file = path.join(folder.dir, 'audio.mp3');
    writeFileSync(file, Buffer.from(base64, 'base64'));
    const out = execFileSync('ffprobe', [
      '-v',
      'error',
      '-show_streams',
      '-show_format',
      '-of',
      'json',
      file,
    ]).toString();
    const { streams, format } = JSON.parse(out);
    return {
      codec: streams[0].codec_name,
      rate: streams[0].sample_rate,
      channels: streams[0].channels,
      duration: Math.round(Number(format.duration)),
    };
  } finally {
    folder.remove();
  }
};

test(
  'workers join the MP3 of the page alone byte for byte, a short file takes none, and without workers the page converts',
  { timeout: 300_000 },
  async () => {
    const pages = tempDir('morvane-window-mp3-pages-');
    const home = tempDir('morvane-window-mp3-home-');
    cleanups.push(pages.remove, home.remove);
    cpSync(await buildTestPages(), pages.dir, { recursive: true });
    copyFileSync(path.join(pages.dir, 'audio.html'), path.join(pages.dir, 'index.html'));
    const report = await runScenarioInDevHost(pages.dir, home.dir, scenario, cleanups);
    expect(report.crashed).toBeUndefined();
    const { joined, short, alone } = report;
    expect([joined.type, joined.started, short.type, short.started, alone.type, alone.started]).toEqual([
      'audio/mpeg',
      3,
      'audio/mpeg',
      0,
      'audio/mpeg',
      0,
    ]);
    expect(joined.base64.length).toBe(alone.base64.length);
    expect(joined.base64 === alone.base64).toBe(true);
    expect(probe(alone.base64)).toEqual({ codec: 'mp3', rate: '24000', channels: 1, duration: 612 });
    expect(probe(short.base64)).toMatchObject({ codec: 'mp3', duration: 3 });
  },
);
