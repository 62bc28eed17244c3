// @vitest-environment node
// The pipeline when writing or merging the audio throws: what was spoken is
// kept whole or not at all, never a half-made file, and the URLs of blobs
// that no record holds are released.
import { beforeEach, expect, test, vi } from 'vitest';

import type { FakeClockFetch } from '../../testing/fakeClockFetch';
import { defaultEmotionTtsForm } from './emotionTtsForm';
import { failure, speechTestBed, STANDIN_KEY as KEY } from '../../testing/speechTestBed';

const broken = vi.hoisted(() => ({ wavCalls: 0, wavFailsAt: 0, mergeFails: false }));
vi.mock('../../audio/wav/wavFile', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../audio/wav/wavFile')>();
  return {
    ...actual,
    writeWavFromPcm: (...args: Parameters<typeof actual.writeWavFromPcm>) => {
      broken.wavCalls += 1;
      // a failure with no message, of the type a broken-off body has
      if (broken.wavCalls === broken.wavFailsAt) throw new TypeError();
      return actual.writeWavFromPcm(...args);
    },
  };
});
vi.mock('../../audio/wav/wavMerge', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../../audio/wav/wavMerge')>();
  return {
    ...actual,
    mergeWavBlobs: async (blobs: readonly Blob[]) => {
      if (broken.mergeFails) throw new RangeError('Array buffer allocation failed');
      return actual.mergeWavBlobs(blobs);
    },
  };
});

let pipeline: typeof import('./cloudSpeechPipeline');
let clock: FakeClockFetch;
let created: string[];
let revoked: string[];
const session = speechTestBed(
  () => import('./cloudSpeechPipeline'),
  (run) => ({ module: pipeline, clock, created, revoked } = run),
);
beforeEach(() => Object.assign(broken, { wavCalls: 0, wavFailsAt: 0, mergeFails: false }));

const section = (n: number) => `Parte ${n}: segue,${' '.repeat(1_500)}e acaba.`;
const script = (count: number) => Array.from({ length: count }, (_, n) => section(n + 1)).join(' ');
const form = { ...defaultEmotionTtsForm(), model: 'gemini-3.8-flash-tts' };
const generate = (text: string) => pipeline.generateCloudSpeech(text, form, undefined, undefined, KEY);
const sectionsAsked = async () =>
  (await session.standin.log()).map((entry) => entry.body.input[0].content[0].text.slice(0, 8));

test('a WAV writer that throws at chunk 3 leaves a partial record of the two chunks before, without a retry', async () => {
  broken.wavFailsAt = 3;
  const record = await clock.settle(generate(script(4)));
  expect(record.segments).toHaveLength(2);
  expect(record.recovery).toMatchObject({
    failedSegmentIndex: 2,
    errorMessage: 'Falha desconhecida ao gerar esta etapa.',
  });
  expect(await sectionsAsked()).toEqual(['Parte 1:', 'Parte 2:', 'Parte 3:']);
  const merged = new Uint8Array(await record.blob.arrayBuffer());
  const parts = await Promise.all(
    record.segments.map(async (segment) => new Uint8Array(await segment.blob.arrayBuffer()).subarray(44)),
  );
  expect(merged.length).toBe(44 + parts[0].length + parts[1].length);
  expect(new DataView(merged.buffer).getUint32(40, true)).toBe(parts[0].length + parts[1].length);
  expect(revoked).toEqual([]);
});

test('a merge that throws makes no record and releases the URLs of the segments it spoke', async () => {
  broken.mergeFails = true;
  expect(await clock.settle(failure(generate(script(2))))).toMatchObject({ name: 'RangeError' });
  expect(created).toHaveLength(2);
  expect(revoked).toEqual(created);
});

test('a merge that throws after a resumption or a recreation releases only the new URLs; the record stays as it was', async () => {
  await session.standin.script({
    faults: [{ route: 'interactions', fault: 'http_error', http: 400, body_contains: 'Parte 2:', times: 0 }],
  });
  const partial = await clock.settle(generate(script(2)));
  await session.standin.reset();
  const before = [partial.url, ...partial.segments.map((segment) => segment.url)];
  created.length = 0;
  broken.mergeFails = true;

  expect(await clock.settle(failure(pipeline.resumeCloudSpeech(partial, undefined, undefined, KEY)))).toMatchObject({
    name: 'RangeError',
  });
  expect(
    await clock.settle(failure(pipeline.recreateCloudSegment(partial, 0, undefined, undefined, KEY))),
  ).toMatchObject({ name: 'RangeError' });
  expect(created).toHaveLength(2);
  expect(revoked).toEqual(created);
  expect([partial.url, ...partial.segments.map((segment) => segment.url)]).toEqual(before);
  expect(partial.recovery).toMatchObject({ failedSegmentIndex: 1 });
});
