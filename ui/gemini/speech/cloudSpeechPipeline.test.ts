// @vitest-environment node
// The chunk pipeline against the Gemini stand-in on a real loopback socket:
// real speech, real WAV merging, the pacing and retries on a fake clock that
// moves only while no request is in flight.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { writeWavFromPcm } from '../../audio/wav/wavFile';
import type { FakeClockFetch } from '../../testing/fakeClockFetch';
import type { GeminiFault } from '../../testing/geminiStandin';
import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';
import { chunkSpeechHeader } from './chunkSpeech';
import type { CloudGenerationRecord, CloudSegment } from './cloudGenerationRecord';
import { directionPresets } from './directionPresets';
import { defaultEmotionTtsForm, type EmotionTtsForm } from './emotionTtsForm';
import { chunkTextForSpeech } from '../text/textChunking';
import { failure, speechTestBed, STANDIN_KEY as KEY } from '../../testing/speechTestBed';
import { extractWavData, mergeWavBlobs } from '../../audio/wav/wavMerge';

let pipeline: typeof import('./cloudSpeechPipeline');
let clock: FakeClockFetch;
let t0: number;
let created: string[];
let revoked: string[];
const session = speechTestBed(
  () => import('./cloudSpeechPipeline'),
  (run) => ({ module: pipeline, clock, t0, created, revoked } = run),
);

// Sections of one sentence and more than 1,000 units, one speech chunk each;
// the white space inside keeps the speech of each a few seconds long.
const ordinals = ['um', 'dois', 'três', 'quatro', 'cinco'];
const section = (n: number) => `Parte ${ordinals[n]}: a leitura segue devagar,${' '.repeat(1_000)}e termina.`;
const script = (count: number) => Array.from({ length: count }, (_, n) => section(n)).join(' ');
const form = (changes: Partial<EmotionTtsForm> = {}): EmotionTtsForm => ({
  ...defaultEmotionTtsForm(),
  text: 'ignored by the pipeline',
  // the stand-in speaks the whole input, and the preview model's holds the header
  model: 'gemini-3.8-flash-tts',
  voice: 'Puck',
  temperature: 1.4,
  ...changes,
});
const onSection = (n: number, fault: Omit<GeminiFault, 'route'>): GeminiFault => ({
  route: 'interactions',
  body_contains: `Parte ${ordinals[n]}:`,
  ...fault,
});
const refused = (n: number, message = 'Voz recusada.'): GeminiFault =>
  onSection(n, { fault: 'http_error', http: 400, message, times: 0 });
const startTimes = () => clock.starts.map((start) => start - t0);

function progressLog() {
  const calls: [number, number][] = [];
  return { calls, report: (current: number, total: number) => void calls.push([current, total]) };
}

// Megabytes of speech: compared as buffers, not element by element.
const bytes = async (blob: Blob) => Buffer.from(await blob.arrayBuffer());
async function expectMergedOf(record: CloudGenerationRecord, segments: readonly CloudSegment[]) {
  const merged = await bytes(await mergeWavBlobs(segments.map((segment) => segment.blob)));
  expect(Buffer.compare(await bytes(record.blob), merged)).toBe(0);
  const joined = Buffer.concat(await Promise.all(segments.map((segment) => extractWavData(segment.blob))));
  expect(joined.length).toBeGreaterThan(0);
  expect(Buffer.compare(Buffer.from(await extractWavData(record.blob)), joined)).toBe(0);
}

// Blobs hold no fields a deep comparison could see: records are compared
// field by field, blobs and segments by identity.
type Snapshot = { fields: Record<string, unknown>; segments: CloudSegment[]; recovery?: object };
const snapshotOf = (record: CloudGenerationRecord): Snapshot => ({
  fields: { ...record },
  segments: record.segments.map((segment) => ({ ...segment })),
  recovery: record.recovery && { ...record.recovery, segmentPlan: [...record.recovery.segmentPlan] },
});
function expectLike(record: CloudGenerationRecord, snapshot: Snapshot, changed: Partial<CloudGenerationRecord> = {}) {
  const expected = { ...snapshot.fields, ...changed };
  expect(Object.keys(record).sort()).toEqual(Object.keys(expected).sort());
  for (const [key, value] of Object.entries(expected)) {
    if (key === 'segments' && !('segments' in changed)) {
      expect(record.segments).toHaveLength(snapshot.segments.length);
      record.segments.forEach((segment, at) =>
        Object.entries(snapshot.segments[at]).forEach(([field, was]) =>
          expect(segment[field as keyof CloudSegment]).toBe(was),
        ),
      );
    } else if (key === 'recovery' && !('recovery' in changed)) expect(record.recovery).toEqual(snapshot.recovery);
    else if (key in changed && typeof value === 'object' && !(value instanceof Blob))
      expect(record[key as keyof CloudGenerationRecord]).toEqual(value);
    else expect(record[key as keyof CloudGenerationRecord]).toBe(value);
  }
}

const segmentTexts = (record: CloudGenerationRecord) => record.segments.map((segment) => segment.text);
const planOf = (count: number) => chunkTextForSpeech(script(count)).map((chunk) => chunk.text);

test('the test script cuts into one chunk per section', () => {
  expect(planOf(5)).toEqual(Array.from({ length: 5 }, (_, n) => section(n)));
});

describe('generateCloudSpeech', () => {
  test('speaks the chunks 6 s apart from start to start, retry waits included, and merges them into the record', async () => {
    await session.standin.script({
      faults: [
        onSection(0, { fault: 'http_error', http: 503 }),
        onSection(1, { fault: 'http_error', http: 503, times: 2 }),
      ],
    });
    const progress = progressLog();
    const options = form({
      model: 'gemini-3.1-flash-tts-preview',
      directionPromptId: 'custom',
      customDirectionPrompt: 'Fale com calma.',
      enableHumanization: false,
      creativityLevel: 3,
      addPauses: false,
    });
    const record = await clock.settle(
      pipeline.generateCloudSpeech(script(3), options, progress.report, undefined, KEY),
    );

    // Chunk 1 took 2.5 s and chunk 2 waited the rest of its 6 s; chunk 2 took 8.5 s and chunk 3 followed at once.
    expect(startTimes()).toEqual([0, 2_500, 6_000, 8_500, 14_500, 14_500]);
    expect(progress.calls).toEqual([
      [1, 3],
      [2, 3],
      [3, 3],
    ]);

    const log = await session.standin.log();
    expect(
      log.every((entry) => entry.key === KEY && entry.body.generation_config.speech_config[0].voice === 'Puck'),
    ).toBe(true);
    expect(log.at(-1)!.body.input).toBe(`${chunkSpeechHeader}\n\nFale com calma.\n\n### TRANSCRIPT\n${section(2)}`);

    expect(record).toMatchObject({
      text: script(3),
      voice: 'Puck',
      model: 'gemini-3.1-flash-tts-preview',
      temperature: 1.4,
      createdAt: Date.now(),
      directionPrompt: 'Fale com calma.',
      humanization: {
        enableHumanization: false,
        enableCreativeAI: false,
        creativityLevel: 3,
        addPauses: false,
        addHesitations: true,
        addConversational: true,
      },
    });
    expect(record).not.toHaveProperty('recovery');
    expect(record.id).toMatch(new RegExp(`^${record.createdAt}-[0-9a-f]{6}$`));
    expect(record.segments.map(({ index, text }) => ({ index, text }))).toEqual(
      planOf(3).map((text, index) => ({ index, text })),
    );
    await expectMergedOf(record, record.segments);
    // one URL per blob made, the merged audio's last; none released
    expect(created).toEqual([...record.segments.map((segment) => segment.url), record.url]);
    expect(new Set(created).size).toBe(4);
    expect(revoked).toEqual([]);
  });

  test('a failure at chunk 3 of 5 keeps the two good segments in a resumable record; resuming speaks the rest', async () => {
    await session.standin.script({ faults: [refused(2, 'Voz recusada nesta etapa.')] });
    const partial = await clock.settle(pipeline.generateCloudSpeech(script(5), form(), undefined, undefined, KEY));
    expect(startTimes()).toEqual([0, 6_000, 12_000]);
    expect(partial.recovery).toEqual({
      segmentPlan: planOf(5),
      failedSegmentIndex: 2,
      errorMessage: 'Voz recusada nesta etapa.',
    });
    expect(segmentTexts(partial)).toEqual(planOf(5).slice(0, 2));
    expect(partial.segments.map((segment) => segment.index)).toEqual([0, 1]);
    await expectMergedOf(partial, partial.segments);
    const partialBefore = snapshotOf(partial);

    await session.standin.script({});
    clock.starts.length = 0;
    const resumedAt = Date.now();
    const progress = progressLog();
    const complete = await clock.settle(pipeline.resumeCloudSpeech(partial, progress.report, undefined, KEY));
    expect(clock.starts.map((start) => start - resumedAt)).toEqual([0, 6_000, 12_000]);
    expect(progress.calls).toEqual([
      [3, 5],
      [4, 5],
      [5, 5],
    ]);
    expect(complete).not.toHaveProperty('recovery');
    expect(complete).toMatchObject({
      id: partial.id,
      createdAt: partial.createdAt,
      text: partial.text,
      voice: 'Puck',
      temperature: 1.4,
    });
    expect(segmentTexts(complete)).toEqual(planOf(5));
    expect(complete.segments.map((segment) => segment.index)).toEqual([0, 1, 2, 3, 4]);
    // the good segments carry over as they were, blob and URL
    complete.segments.slice(0, 2).forEach((segment, at) => expect(segment).toBe(partial.segments[at]));
    expect(complete.url).not.toBe(partial.url);
    await expectMergedOf(complete, complete.segments);
    // the partial record is left as it was
    expectLike(partial, partialBefore);
    expect(revoked).toEqual([]);
  });

  test('a failure at the first chunk throws, and nothing is made', async () => {
    await session.standin.script({ faults: [refused(0)] });
    expect(
      await clock.settle(failure(pipeline.generateCloudSpeech(script(3), form(), undefined, undefined, KEY))),
    ).toMatchObject({
      name: 'GeminiTtsRequestError',
      message: 'Voz recusada.',
    });
    expect(created).toEqual([]);
  });

  test('a cancellation during the wait after the first chunk keeps that chunk in a partial record', async () => {
    const controller = new AbortController();
    setTimeout(() => controller.abort(new Error('a page’s own reason')), 1_000);
    const record = await clock.settle(
      pipeline.generateCloudSpeech(script(3), form(), undefined, controller.signal, KEY),
    );
    expect(Date.now() - t0).toBe(1_000);
    expect(record.recovery).toEqual({
      segmentPlan: planOf(3),
      failedSegmentIndex: 1,
      errorMessage: 'Geração cancelada. As etapas concluídas foram mantidas.',
    });
    expect(record.segments).toHaveLength(1);
    expect(record.blob).toBe(record.segments[0].blob);
  });

  test('a cancellation before any segment is thrown as an AbortError, whatever reason the page gave', async () => {
    await session.standin.script({ faults: [{ route: 'interactions', fault: 'hang' }] });
    const controller = new AbortController();
    const pending = failure(pipeline.generateCloudSpeech(script(2), form(), undefined, controller.signal, KEY));
    // the clock stands still while the request hangs
    while ((await session.standin.log()).length === 0) await new Promise((resolve) => setImmediate(resolve));
    controller.abort(new Error('a page’s own reason'));
    expect(await clock.settle(pending)).toMatchObject({ name: 'AbortError' });
    expect(created).toEqual([]);
  });

  test('a one-chunk generation’s audio is the chunk’s own WAV, with a URL of its own', async () => {
    const record = await clock.settle(
      pipeline.generateCloudSpeech(
        'Olá, tudo bem?',
        form({ model: 'gemini-3.8-flash-tts' }),
        undefined,
        undefined,
        KEY,
      ),
    );
    expect(record.segments).toHaveLength(1);
    expect(record.blob).toBe(record.segments[0].blob);
    expect(record.url).not.toBe(record.segments[0].url);
    expect(startTimes()).toEqual([0]);
  });

  test('speaks a prepared text unchanged, humanization or not, and an AI humanization reports its step first', async () => {
    const prepared = 'Texto revisado, sem mudanças.';
    const humanized = form({ enableHumanization: true, enableCreativeAI: true });
    const reviewed = await clock.settle(
      pipeline.generateCloudSpeech('Outro texto.', humanized, undefined, undefined, KEY, prepared),
    );
    expect(reviewed.text).toBe(prepared);
    expect((await session.standin.log()).map((entry) => entry.body.input[0].content[0].text)).toEqual([prepared]);

    await session.standin.reset();
    const original = 'Bom dia a todos. Hoje falamos de um tema importante. Vamos começar agora.';
    const rewritten = 'Bom dia a todos... Hoje, bem, falamos de um tema importante. Vamos começar agora.';
    await session.standin.script({ director_text: rewritten });
    const progress = progressLog();
    const record = await clock.settle(
      pipeline.generateCloudSpeech(original, humanized, progress.report, undefined, KEY),
    );
    expect(progress.calls).toEqual([
      [0, 1],
      [1, 1],
    ]);
    expect(record.text).toBe(rewritten);
    const log = await session.standin.log();
    expect(log.map((entry) => entry.body.response_format?.type ?? 'text')).toEqual(['text', 'audio']);
    expect(log[1].body.input[0].content[0].text).toBe(rewritten);
  });

  test.each<[string, Partial<EmotionTtsForm>, string]>([
    ['a custom direction', { directionPromptId: 'custom', customDirectionPrompt: 'Fale baixinho.' }, 'Fale baixinho.'],
    ['a custom direction left empty', { directionPromptId: 'custom', customDirectionPrompt: '' }, ''],
    [
      'no direction, even with a custom text',
      { directionPromptId: 'none', customDirectionPrompt: 'Fale baixinho.' },
      '',
    ],
    [
      'a preset',
      { directionPromptId: 'energetic-radio' },
      directionPresets.find((preset) => preset.id === 'energetic-radio')!.prompt,
    ],
    ['a preset that no longer exists', { directionPromptId: 'gone-preset' }, ''],
  ])('resolves %s', (_case, changes, expected) => {
    expect(pipeline.resolveDirectionPrompt(form(changes))).toBe(expected);
  });
});

describe('resumeCloudSpeech', () => {
  async function cancelledAfterFirst(): Promise<CloudGenerationRecord> {
    const controller = new AbortController();
    setTimeout(() => controller.abort(), 1_000);
    return clock.settle(pipeline.generateCloudSpeech(script(4), form(), undefined, controller.signal, KEY));
  }

  test('a resumption that fails before any new segment gives back the same audio with the new message', async () => {
    const partial = await cancelledAfterFirst();
    await session.standin.script({ faults: [refused(1, 'Cota esgotada para hoje.')] });
    const before = snapshotOf(partial);
    const again = await clock.settle(pipeline.resumeCloudSpeech(partial, undefined, undefined, KEY));
    expectLike(again, before, { recovery: { ...partial.recovery!, errorMessage: 'Cota esgotada para hoje.' } });
    expectLike(partial, before);
  });

  test('a resumption that fails after new segments keeps them in a new partial record', async () => {
    const partial = await cancelledAfterFirst();
    await session.standin.script({ faults: [refused(3)] });
    const further = await clock.settle(pipeline.resumeCloudSpeech(partial, undefined, undefined, KEY));
    expect(further.recovery).toEqual({ segmentPlan: planOf(4), failedSegmentIndex: 3, errorMessage: 'Voz recusada.' });
    expect(further).toMatchObject({ id: partial.id, createdAt: partial.createdAt });
    await expectMergedOf(further, further.segments);
  });

  test('a cancelled resumption throws when it made nothing, and keeps what it made otherwise', async () => {
    const partial = await cancelledAfterFirst();
    const cancelled = new AbortController();
    cancelled.abort();
    expect(
      await clock.settle(failure(pipeline.resumeCloudSpeech(partial, undefined, cancelled.signal, KEY))),
    ).toMatchObject({ name: 'AbortError' });

    const controller = new AbortController();
    const resumedAt = Date.now();
    setTimeout(() => controller.abort(), 1_000);
    const further = await clock.settle(pipeline.resumeCloudSpeech(partial, undefined, controller.signal, KEY));
    expect(Date.now() - resumedAt).toBe(1_000);
    expect(further.recovery).toEqual({
      segmentPlan: planOf(4),
      failedSegmentIndex: 2,
      errorMessage: 'Retomada cancelada. As novas etapas concluídas foram mantidas.',
    });

    const complete = await clock.settle(pipeline.resumeCloudSpeech(further, undefined, undefined, KEY));
    expect(complete).not.toHaveProperty('recovery');
    expect(segmentTexts(complete)).toEqual(planOf(4));
    await expectMergedOf(complete, complete.segments);
  });
});

describe('recreateCloudSegment', () => {
  test('speaks one segment again and merges anew; every other field, recovery included, stays', async () => {
    await session.standin.script({ faults: [refused(3)] });
    const partial = await clock.settle(
      pipeline.generateCloudSpeech(
        script(4),
        form({ model: 'gemini-3.8-flash-tts', directionPromptId: 'custom', customDirectionPrompt: 'Warm.' }),
        undefined,
        undefined,
        KEY,
      ),
    );
    await session.standin.reset();
    const snapshot = snapshotOf(partial);
    const progress = progressLog();
    const remade = await clock.settle(pipeline.recreateCloudSegment(partial, 1, progress.report, undefined, KEY));

    expect(progress.calls).toEqual([[2, 3]]);
    const log = await session.standin.log();
    expect(log).toHaveLength(1);
    expect(log[0].body.input[0].content[0]).toEqual({
      type: 'text',
      text: section(1),
      annotations: [{ type: 'speech_metadata', style: 'Warm.' }],
    });

    expectLike(remade, snapshot, { blob: remade.blob, url: remade.url, segments: remade.segments });
    expect(remade.recovery).toBe(partial.recovery);
    expect(remade.segments[0]).toBe(partial.segments[0]);
    expect(remade.segments[2]).toBe(partial.segments[2]);
    expect(remade.segments[1]).toMatchObject({ index: 1, text: section(1) });
    expect(remade.segments[1].blob).not.toBe(partial.segments[1].blob);
    expect(new Set([remade.url, remade.segments[1].url, partial.url, partial.segments[1].url]).size).toBe(4);
    await expectMergedOf(remade, remade.segments);
    expectLike(partial, snapshot);
    expect(revoked).toEqual([]);
  });

  test('a failure is thrown and the record is not touched', async () => {
    const record = await clock.settle(pipeline.generateCloudSpeech(script(2), form(), undefined, undefined, KEY));
    await session.standin.script({ faults: [refused(0, 'Voz indisponível.')] });
    const snapshot = snapshotOf(record);
    const madeBefore = created.length;
    expect(
      await clock.settle(failure(pipeline.recreateCloudSegment(record, 0, undefined, undefined, KEY))),
    ).toMatchObject({ message: 'Voz indisponível.' });
    expectLike(record, snapshot);
    expect(created).toHaveLength(madeBefore);
  });
});

describe('records that cannot be used', () => {
  const wav = (samples: number[]) => writeWavFromPcm(new Uint8Array(Int16Array.from(samples).buffer), 24_000, 1);
  const segment = (index: number, text = `Etapa ${index}.`): CloudSegment => ({
    index,
    text,
    blob: wav([index, index]),
    url: `blob:fake-${index}`,
  });
  const record = (changes: Partial<CloudGenerationRecord>): CloudGenerationRecord => ({
    id: '1-abcdef',
    text: 'Etapa 0. Etapa 1. Etapa 2.',
    voice: 'Kore',
    model: 'gemini-3.8-flash-tts',
    temperature: 1,
    url: 'blob:fake',
    blob: wav([0, 0, 1, 1]),
    createdAt: 1,
    directionPrompt: '',
    segments: [segment(0), segment(1)],
    recovery: { segmentPlan: ['Etapa 0.', 'Etapa 1.', 'Etapa 2.'], failedSegmentIndex: 2, errorMessage: 'Falhou.' },
    humanization: defaultEmotionTtsForm(),
    ...changes,
  });
  const plan = ['Etapa 0.', 'Etapa 1.', 'Etapa 2.'];

  test.each<[string, Partial<CloudGenerationRecord>]>([
    ['a complete record', { recovery: undefined }],
    ['segment indexes out of place', { segments: [segment(1), segment(0)] }],
    ['an index repeated', { segments: [segment(0), segment(0)] }],
    ['fewer segments than the failed index', { segments: [segment(0)] }],
    [
      'more segments than the failed index',
      { recovery: { segmentPlan: plan, failedSegmentIndex: 1, errorMessage: '' } },
    ],
    [
      'a failed index at the end of the plan',
      {
        segments: [segment(0), segment(1), segment(2)],
        recovery: { segmentPlan: plan, failedSegmentIndex: 3, errorMessage: '' },
      },
    ],
    [
      'a negative failed index',
      { segments: [], recovery: { segmentPlan: plan, failedSegmentIndex: -1, errorMessage: '' } },
    ],
    [
      'a failed index that is not a number',
      { recovery: { segmentPlan: plan, failedSegmentIndex: '2' as unknown as number, errorMessage: '' } },
    ],
    [
      'a plan that is not a list',
      { recovery: { segmentPlan: null as unknown as string[], failedSegmentIndex: 2, errorMessage: '' } },
    ],
  ])('cannot be resumed with %s', async (_case, changes) => {
    expect(await failure(pipeline.resumeCloudSpeech(record(changes), undefined, undefined, KEY))).toMatchObject({
      message: 'Não foi possível retomar este áudio. Gere-o novamente para salvar as etapas.',
    });
    expect(await session.standin.log()).toEqual([]);
  });

  test.each<[string, Partial<CloudGenerationRecord>, number]>([
    ['a record without segments', { segments: [] }, 0],
    ['an index no segment has', {}, 2],
    ['an index held by no segment of a record out of place', { segments: [segment(0), segment(0)] }, 1],
  ])('cannot recreate a segment of %s', async (_case, changes, index) => {
    expect(
      await failure(pipeline.recreateCloudSegment(record(changes), index, undefined, undefined, KEY)),
    ).toMatchObject({
      message: 'Esta etapa não está disponível para recriação. Gere o áudio novamente para salvar as etapas.',
    });
    expect(await session.standin.log()).toEqual([]);
  });
});

describe('the key', () => {
  beforeEach(() => {
    vi.stubGlobal('window', globalThis);
  });
  afterEach(() => {
    removeProtectedStore();
    vi.unstubAllGlobals();
  });
  const keysUsed = async () => (await session.standin.log()).map((entry) => entry.key);
  const keys = (...list: string[]) => installProtectedStore({ gemini_keys: JSON.stringify(list) });

  test('each operation without a key says so, and asks nothing of the API', async () => {
    keys();
    const partial = await clock.settle(pipeline.generateCloudSpeech('Etapa um.', form(), undefined, undefined, KEY));
    const resumable = {
      ...partial,
      segments: [],
      recovery: { segmentPlan: ['Etapa um.'], failedSegmentIndex: 0, errorMessage: '' },
    };
    await session.standin.clearLog();
    expect(await failure(pipeline.generateCloudSpeech('Oi.', form()))).toMatchObject({
      message: 'Configure uma chave da API Gemini antes de gerar o áudio.',
    });
    expect(await failure(pipeline.resumeCloudSpeech(resumable, undefined, undefined, '  '))).toMatchObject({
      message: 'Configure uma chave da API Gemini antes de retomar a geração.',
    });
    expect(await failure(pipeline.recreateCloudSegment(partial, 0))).toMatchObject({
      message: 'Configure uma chave da API Gemini antes de recriar a etapa.',
    });
    expect(await keysUsed()).toEqual([]);
  });

  test('one key for every chunk of an operation: the one given, else the next in rotation taken at the start', async () => {
    keys('AIza-chave-um', 'AIza-chave-dois');
    const first = await clock.settle(pipeline.generateCloudSpeech(script(2), form()));
    const second = await clock.settle(pipeline.recreateCloudSegment(first, 0));
    await clock.settle(pipeline.generateCloudSpeech(script(2), form(), undefined, undefined, 'AIza-chave-do-projeto'));
    await clock.settle(pipeline.recreateCloudSegment(second, 1));
    expect(await keysUsed()).toEqual([
      'AIza-chave-um',
      'AIza-chave-um',
      'AIza-chave-dois',
      'AIza-chave-do-projeto',
      'AIza-chave-do-projeto',
      'AIza-chave-um',
    ]);
  });
});
