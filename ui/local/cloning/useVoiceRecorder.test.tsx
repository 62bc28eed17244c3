// The recorder on a fake clock, over stand-ins of the webview's microphone,
// media recorder and analyser; a real microphone is used by the browser
// tests.
import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { useVoiceRecorder, type VoiceRecorder } from './useVoiceRecorder';
import { VoiceRecorderTab } from './VoiceRecorderTab';

class FakeTrack {
  stopped = false;
  stop() {
    this.stopped = true;
  }
}

class FakeStream {
  track = new FakeTrack();
  getTracks() {
    return [this.track];
  }
}

class FakeRecorder {
  static instances: FakeRecorder[] = [];
  static isTypeSupported = (type: string) => type === 'audio/webm;codecs=opus';
  state: 'inactive' | 'recording' = 'inactive';
  mimeType: string;
  timeslice = 0;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  onstop: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(
    readonly stream: FakeStream,
    options?: { mimeType?: string },
  ) {
    this.mimeType = options?.mimeType ?? '';
    FakeRecorder.instances.push(this);
  }
  start(timeslice: number) {
    this.state = 'recording';
    this.timeslice = timeslice;
  }
  // The last chunk and the stop event arrive after the call, as in a browser.
  stop() {
    this.state = 'inactive';
    void Promise.resolve().then(() => {
      this.ondataavailable?.({ data: new Blob(['voz']) });
      this.ondataavailable?.({ data: new Blob([]) });
      this.onstop?.();
    });
  }
}

const meterContexts: { closed: boolean }[] = [];
class FakeAudioContext {
  closed = false;
  constructor() {
    meterContexts.push(this);
  }
  createAnalyser() {
    return {
      fftSize: 0,
      // a square wave of a quarter of full scale: a level of 1 after the gain
      getByteTimeDomainData: (bytes: Uint8Array) => bytes.forEach((_, i) => (bytes[i] = i % 2 ? 160 : 96)),
    };
  }
  createMediaStreamSource() {
    return { connect: () => {} };
  }
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

let permission: { resolve: (stream: FakeStream) => void; reject: (error: unknown) => void };
let getUserMedia: ReturnType<typeof vi.fn>;
let current: VoiceRecorder;

function Harness({ onRecorded }: { onRecorded: (file: File) => Promise<void> | void }) {
  current = useVoiceRecorder(onRecorded);
  return (
    <>
      <VoiceRecorderTab recorder={current} error={current.error} />
      <output data-testid="status">{current.status}</output>
    </>
  );
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: [
      'setTimeout',
      'clearTimeout',
      'setInterval',
      'clearInterval',
      'requestAnimationFrame',
      'cancelAnimationFrame',
      'performance',
      'Date',
    ],
  });
  FakeRecorder.instances = [];
  meterContexts.length = 0;
  getUserMedia = vi.fn(
    () =>
      new Promise((resolve, reject) => {
        permission = { resolve, reject };
      }),
  );
  vi.stubGlobal('MediaRecorder', FakeRecorder);
  vi.stubGlobal('AudioContext', FakeAudioContext);
  Object.defineProperty(navigator, 'mediaDevices', { value: { getUserMedia }, configurable: true });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  Reflect.deleteProperty(navigator, 'mediaDevices');
});

const status = () => screen.getByTestId('status').textContent;
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const settle = () => act(async () => {});
const startButton = () => screen.getByRole('button', { name: 'Começar gravação' });
const stopButton = () => screen.getByRole('button', { name: /Grave pelo menos 3s|Parar e usar/ });

async function startRecording(onRecorded: (file: File) => Promise<void> | void = () => {}) {
  const view = render(<Harness onRecorded={onRecorded} />);
  act(() => startButton().click());
  const stream = new FakeStream();
  await act(async () => permission.resolve(stream));
  await advance(3_000);
  return { stream, recorder: FakeRecorder.instances[0], unmount: view.unmount };
}

describe('useVoiceRecorder', () => {
  test('asks for the raw microphone, counts down 3, 2, 1 and records from 0 s', async () => {
    render(<Harness onRecorded={() => {}} />);
    expect(screen.getByText('Frase sugerida')).toBeInTheDocument();
    expect(
      screen.getByText('“Olá, esta é uma amostra natural da minha voz para criar áudios com clareza.”'),
    ).toBeInTheDocument();
    expect(screen.getByText('A gravação é processada localmente no seu computador.')).toBeInTheDocument();
    act(() => startButton().click());
    expect(status()).toBe('requesting');
    expect(screen.getByText('Aguardando permissão do microfone...')).toBeInTheDocument();
    expect(getUserMedia).toHaveBeenCalledWith({
      audio: { channelCount: 1, echoCancellation: false, noiseSuppression: false, autoGainControl: false },
    });

    await act(async () => permission.resolve(new FakeStream()));
    expect(status()).toBe('countdown');
    expect(screen.getByText('3')).toBeInTheDocument();
    await advance(999);
    expect(screen.getByText('3')).toBeInTheDocument();
    await advance(1);
    expect(screen.getByText('2')).toBeInTheDocument();
    await advance(1_000);
    expect(screen.getByText('1')).toBeInTheDocument();
    expect(FakeRecorder.instances).toHaveLength(0);
    await advance(1_000);
    expect(status()).toBe('recording');
    expect(screen.getByText('0.0s / 10s')).toBeInTheDocument();
    const [recorder] = FakeRecorder.instances;
    expect([recorder.mimeType, recorder.state, recorder.timeslice]).toEqual([
      'audio/webm;codecs=opus',
      'recording',
      250,
    ]);
  });

  test('the level meter runs from the permission on', async () => {
    render(<Harness onRecorded={() => {}} />);
    act(() => startButton().click());
    await act(async () => permission.resolve(new FakeStream()));
    await advance(50);
    expect(current.level).toBe(1);
    await advance(3_000);
    const meter = screen.getByRole('meter', { name: 'Nível do microfone' });
    expect(meter).toHaveAttribute('aria-valuenow', '100');
    expect(meter.firstElementChild).toHaveStyle({ width: '100%' });
  });

  test('the stop button waits for 3.0 s on the display, then delivers the recording', async () => {
    const received: File[] = [];
    const { stream } = await startRecording((file) => {
      received.push(file);
    });
    expect(stopButton()).toBeDisabled();
    expect(stopButton()).toHaveTextContent('Grave pelo menos 3s');
    await advance(2_900);
    expect(screen.getByText('2.9s / 10s')).toBeInTheDocument();
    expect(stopButton()).toBeDisabled();
    await advance(100);
    expect(current.canStop).toBe(true);
    expect(stopButton()).toHaveTextContent('Parar e usar');
    act(() => stopButton().click());
    await settle();
    expect(received).toHaveLength(1);
    expect([received[0].name, received[0].type, received[0].size]).toEqual([
      'minha-voz.webm',
      'audio/webm;codecs=opus',
      3,
    ]);
    expect(status()).toBe('preview');
    expect(screen.getByRole('button', { name: 'Gravar novamente' })).toBeInTheDocument();
    expect(stream.track.stopped).toBe(true);
    expect(meterContexts.every((context) => context.closed)).toBe(true);
    expect(current.level).toBe(0);
  });

  test('an earlier stop, asked for by other means, is refused and the recording goes on', async () => {
    const onRecorded = vi.fn();
    const { recorder } = await startRecording(onRecorded);
    await advance(2_999);
    act(() => current.stop());
    expect(screen.getByRole('alert')).toHaveTextContent('Grave pelo menos 3 segundos antes de parar.');
    expect(status()).toBe('recording');
    expect(recorder.state).toBe('recording');
    await advance(2_001);
    expect(screen.getByText('5.0s / 10s')).toBeInTheDocument();
    act(() => current.stop());
    await settle();
    expect(onRecorded).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('without a stop the recording ends by itself at 10 s and the display stops at 10.0 s', async () => {
    let finish: () => void = () => {};
    const onRecorded = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { recorder } = await startRecording(onRecorded);
    await advance(9_999);
    expect(recorder.state).toBe('recording');
    expect(screen.getByText('9.9s / 10s')).toBeInTheDocument();
    await advance(1);
    expect(recorder.state).toBe('inactive');
    await settle();
    expect(onRecorded).toHaveBeenCalledTimes(1);
    await advance(5_000);
    expect(screen.getByText('10.0s / 10s')).toBeInTheDocument();
    expect(status()).toBe('recording');
    await act(async () => finish());
    expect(status()).toBe('preview');
  });

  test.each([
    [
      'a refusal',
      new DOMException('denied', 'NotAllowedError'),
      'Permissão do microfone negada. Libere o microfone nas configurações do Windows e tente novamente.',
    ],
    [
      'no microphone',
      new DOMException('none', 'NotFoundError'),
      'Nenhum microfone foi encontrado. Conecte um dispositivo e tente novamente.',
    ],
    [
      'a busy microphone',
      new DOMException('busy', 'NotReadableError'),
      'O microfone está sendo usado por outro aplicativo. Feche-o e tente novamente.',
    ],
  ])('%s ends in the error with a new start offered', async (_, failure, message) => {
    render(<Harness onRecorded={() => {}} />);
    act(() => startButton().click());
    await act(async () => permission.reject(failure));
    expect(status()).toBe('error');
    expect(screen.getByRole('alert')).toHaveTextContent(message);
    // right below the button that failed, not somewhere down the page
    expect(screen.getByRole('alert').previousElementSibling).toContainElement(startButton());
    act(() => startButton().click());
    expect(status()).toBe('requesting');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  test('a recording that the preparation refuses ends in its message, or in the recorder’s own', async () => {
    const { recorder } = await startRecording(() =>
      Promise.reject(new Error('Não foi possível detectar voz suficiente.')),
    );
    await advance(4_000);
    act(() => current.stop());
    await settle();
    expect(status()).toBe('error');
    expect(screen.getByRole('alert')).toHaveTextContent('Não foi possível detectar voz suficiente.');
    expect(recorder.stream.track.stopped).toBe(true);
    expect(startButton()).toBeInTheDocument();
  });

  test('a preparation failure without a message', async () => {
    await startRecording(() => Promise.reject(new Error('')));
    await advance(4_000);
    act(() => current.stop());
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent('Não foi possível preparar a gravação.');
  });

  test('a media recorder error stops everything and delivers nothing', async () => {
    const onRecorded = vi.fn();
    const { stream, recorder } = await startRecording(onRecorded);
    await advance(1_000);
    act(() => {
      recorder.onerror?.();
      recorder.stop();
    });
    await settle();
    expect(status()).toBe('error');
    expect(screen.getByRole('alert')).toHaveTextContent('A gravação foi interrompida. Tente novamente.');
    expect(onRecorded).not.toHaveBeenCalled();
    expect(stream.track.stopped).toBe(true);
  });

  test.each([
    ['the countdown', 1_500],
    ['the recording', 4_500],
  ])('a reset during %s delivers no file and leaves idle', async (_, at) => {
    const onRecorded = vi.fn();
    render(<Harness onRecorded={onRecorded} />);
    act(() => startButton().click());
    const stream = new FakeStream();
    await act(async () => permission.resolve(stream));
    await advance(at);
    act(() => current.reset());
    await settle();
    await advance(12_000);
    expect(status()).toBe('idle');
    expect(onRecorded).not.toHaveBeenCalled();
    expect(stream.track.stopped).toBe(true);
    expect(current.elapsedSeconds).toBe(0);
    expect(FakeRecorder.instances.every((recorder) => recorder.state === 'inactive')).toBe(true);
    expect(startButton()).toBeInTheDocument();
  });

  test('a permission that arrives after a reset closes its microphone at once', async () => {
    render(<Harness onRecorded={() => {}} />);
    act(() => startButton().click());
    act(() => current.reset());
    const late = new FakeStream();
    await act(async () => permission.resolve(late));
    await advance(4_000);
    expect(status()).toBe('idle');
    expect(late.track.stopped).toBe(true);
    expect(FakeRecorder.instances).toHaveLength(0);
  });

  test('leaving the page stops the microphone and delivers nothing', async () => {
    const onRecorded = vi.fn();
    const { stream, recorder, unmount } = await startRecording(onRecorded);
    await advance(4_000);
    unmount();
    await settle();
    await advance(10_000);
    expect(onRecorded).not.toHaveBeenCalled();
    expect(recorder.state).toBe('inactive');
    expect(stream.track.stopped).toBe(true);
    expect(meterContexts.every((context) => context.closed)).toBe(true);
  });

  test('a webview without a microphone or a media recorder says so', () => {
    vi.stubGlobal('MediaRecorder', undefined);
    render(<Harness onRecorded={() => {}} />);
    act(() => startButton().click());
    expect(status()).toBe('error');
    expect(screen.getByRole('alert')).toHaveTextContent(
      'A gravação não está disponível neste dispositivo. Use Enviar arquivo.',
    );
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  test('a media recorder that records nothing makes recording unavailable, after the permission', async () => {
    vi.stubGlobal(
      'MediaRecorder',
      class {
        static isTypeSupported = () => false;
        constructor() {
          throw new DOMException('The MediaRecorder is unsupported on this platform', 'NotSupportedError');
        }
      },
    );
    render(<Harness onRecorded={() => {}} />);
    act(() => startButton().click());
    const stream = new FakeStream();
    await act(async () => permission.resolve(stream));
    await advance(3_000);
    expect(status()).toBe('error');
    expect(screen.getByRole('alert')).toHaveTextContent(
      'A gravação não está disponível neste dispositivo. Use Enviar arquivo.',
    );
    expect(stream.track.stopped).toBe(true);
  });

  test('a new start from the preview replaces the recording', async () => {
    const received: File[] = [];
    await startRecording((file) => {
      received.push(file);
    });
    await advance(3_000);
    act(() => current.stop());
    await settle();
    act(() => screen.getByRole('button', { name: 'Gravar novamente' }).click());
    expect(status()).toBe('requesting');
    await act(async () => permission.resolve(new FakeStream()));
    expect(screen.getByText('3')).toBeInTheDocument();
    await advance(3_000);
    expect(screen.getByText('0.0s / 10s')).toBeInTheDocument();
    expect(FakeRecorder.instances).toHaveLength(2);
  });
});
