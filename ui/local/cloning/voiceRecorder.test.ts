import { afterEach, describe, expect, test, vi } from 'vitest';

import {
  describeMicrophoneError,
  meterLevel,
  nextRecorderStatus,
  pickRecordingType,
  recordingFile,
  type RecorderEvent,
  type RecorderStatus,
} from './voiceRecorder';

const statuses: RecorderStatus[] = ['idle', 'requesting', 'countdown', 'recording', 'preview', 'error'];

describe('nextRecorderStatus', () => {
  test.each([
    ['idle', 'request', 'requesting'],
    ['requesting', 'permission_granted', 'countdown'],
    ['countdown', 'countdown_finished', 'recording'],
    ['recording', 'recorded', 'preview'],
    ['preview', 'request', 'requesting'],
    ['error', 'request', 'requesting'],
    // an event that a status does not expect leaves it as it is
    ['idle', 'recorded', 'idle'],
    ['requesting', 'request', 'requesting'],
    ['requesting', 'countdown_finished', 'requesting'],
    ['countdown', 'request', 'countdown'],
    ['recording', 'request', 'recording'],
    ['recording', 'countdown_finished', 'recording'],
    ['preview', 'recorded', 'preview'],
    ['error', 'recorded', 'error'],
  ] as [RecorderStatus, RecorderEvent, RecorderStatus][])('%s + %s → %s', (status, event, next) => {
    expect(nextRecorderStatus(status, event)).toBe(next);
  });

  test.each(statuses)('reset leads from %s to idle, and a failure to error', (status) => {
    expect(nextRecorderStatus(status, 'reset')).toBe('idle');
    expect(nextRecorderStatus(status, 'fail')).toBe('error');
  });
});

describe('pickRecordingType', () => {
  afterEach(() => vi.unstubAllGlobals());

  test.each([
    [['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4'], 'audio/webm;codecs=opus'],
    [['audio/webm'], 'audio/webm'],
    [['audio/ogg;codecs=opus', 'audio/mp4'], 'audio/ogg;codecs=opus'],
    [['audio/mp4'], 'audio/mp4'],
    [['video/webm'], ''],
  ])('a recorder supporting %j records %j', (supported, expected) => {
    vi.stubGlobal('MediaRecorder', { isTypeSupported: (type: string) => supported.includes(type) });
    expect(pickRecordingType()).toBe(expected);
  });

  test('without a media recorder there is no type', () => {
    vi.stubGlobal('MediaRecorder', undefined);
    expect(pickRecordingType()).toBe('');
  });
});

describe('describeMicrophoneError', () => {
  const refused = 'Permissão do microfone negada. Libere o microfone nas configurações do Windows e tente novamente.';
  const missing = 'Nenhum microfone foi encontrado. Conecte um dispositivo e tente novamente.';
  const busy = 'O microfone está sendo usado por outro aplicativo. Feche-o e tente novamente.';
  const other = 'Não foi possível iniciar o microfone neste dispositivo.';
  test.each([
    [new DOMException('Permission denied', 'NotAllowedError'), refused],
    [new DOMException('The request is not allowed by the user agent', 'NotAllowedError'), refused],
    [new DOMException('insecure', 'SecurityError'), refused],
    [new DOMException('Requested device not found', 'NotFoundError'), missing],
    [{ name: 'DevicesNotFoundError' }, missing],
    [new DOMException('Could not start audio source', 'NotReadableError'), busy],
    [{ name: 'TrackStartError' }, busy],
    [new DOMException('Constraints could not be satisfied', 'OverconstrainedError'), other],
    // WebKitGTK's answer when the session has no capture device at all
    [Object.assign(new Error('Invalid constraint'), { name: 'OverconstrainedError', constraint: '' }), missing],
    [
      Object.assign(new Error('Invalid constraint'), { name: 'OverconstrainedError', constraint: 'channelCount' }),
      other,
    ],
    [new TypeError('Permission denied'), other],
    ['NotAllowedError', other],
    [null, other],
  ])('%o → %s', (error, expected) => {
    expect(describeMicrophoneError(error)).toBe(expected);
  });
});

describe('recordingFile', () => {
  test.each([
    ['audio/mp4', '', 'minha-voz.m4a', 'audio/mp4'],
    ['audio/mp4;codecs=mp4a.40.2', 'audio/webm', 'minha-voz.m4a', 'audio/mp4;codecs=mp4a.40.2'],
    ['audio/ogg;codecs=opus', '', 'minha-voz.ogg', 'audio/ogg;codecs=opus'],
    ['audio/webm;codecs=opus', '', 'minha-voz.webm', 'audio/webm;codecs=opus'],
    ['', 'audio/ogg;codecs=opus', 'minha-voz.ogg', 'audio/ogg;codecs=opus'],
    ['', '', 'minha-voz.webm', 'audio/webm'],
    ['audio/x-matroska', '', 'minha-voz.webm', 'audio/x-matroska'],
  ])('recorder type "%s", chosen "%s" → %s of %s', async (recorderType, chosenType, name, type) => {
    const file = recordingFile(
      [new Blob([new Uint8Array([1, 2])]), new Blob([new Uint8Array([3])])],
      recorderType,
      chosenType,
      1_234,
    );
    expect([file.name, file.type, file.size, file.lastModified]).toEqual([name, type, 3, 1_234]);
  });
});

describe('meterLevel', () => {
  const window = (fill: (i: number) => number) => Uint8Array.from({ length: 256 }, (_, i) => fill(i));
  test.each([
    ['silence', window(() => 128), 0],
    ['a quiet square', window((i) => (i % 2 ? 144 : 112)), 0.5],
    ['a loud square, capped', window((i) => (i % 2 ? 255 : 0)), 1],
    ['a few loud samples', window((i) => (i < 16 ? 192 : 128)), 0.5],
  ])('%s → %d', (_, bytes, level) => {
    expect(meterLevel(bytes)).toBeCloseTo(level, 6);
  });
});
