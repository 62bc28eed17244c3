// The microphone recorder's rules, apart from the browser objects that it
// drives: its statuses, its limits, the file it makes and its messages.

export type RecorderStatus = 'idle' | 'requesting' | 'countdown' | 'recording' | 'preview' | 'error';
export type RecorderEvent = 'request' | 'permission_granted' | 'countdown_finished' | 'recorded' | 'reset' | 'fail';

const TRANSITIONS: Partial<Record<RecorderStatus, Partial<Record<RecorderEvent, RecorderStatus>>>> = {
  idle: { request: 'requesting' },
  requesting: { permission_granted: 'countdown' },
  countdown: { countdown_finished: 'recording' },
  recording: { recorded: 'preview' },
  preview: { request: 'requesting' },
  error: { request: 'requesting' },
};

// An event that a status does not expect leaves it as it is.
export function nextRecorderStatus(status: RecorderStatus, event: RecorderEvent): RecorderStatus {
  if (event === 'reset') return 'idle';
  if (event === 'fail') return 'error';
  return TRANSITIONS[status]?.[event] ?? status;
}

export const COUNTDOWN_STEPS = 3;
export const COUNTDOWN_STEP_MS = 1_000;
export const CHUNK_MS = 250;
export const ELAPSED_REFRESH_MS = 100;
export const MIN_RECORDING_SECONDS = 3;
export const MAX_RECORDING_SECONDS = 10;
export const METER_WINDOW = 256;

export const SUGGESTED_SENTENCE = 'Olá, esta é uma amostra natural da minha voz para criar áudios com clareza.';

// The raw voice: the processing that suits calls would colour the clone.
export const MICROPHONE_CONSTRAINTS: MediaTrackConstraints = {
  channelCount: 1,
  echoCancellation: false,
  noiseSuppression: false,
  autoGainControl: false,
};

const PREFERRED_TYPES = ['audio/webm;codecs=opus', 'audio/webm', 'audio/ogg;codecs=opus', 'audio/mp4'];

export function pickRecordingType(): string {
  if (typeof MediaRecorder === 'undefined' || typeof MediaRecorder.isTypeSupported !== 'function') return '';
  return PREFERRED_TYPES.find((type) => MediaRecorder.isTypeSupported(type)) ?? '';
}

export const RECORDING_UNAVAILABLE_MESSAGE = 'A gravação não está disponível neste dispositivo. Use Enviar arquivo.';
export const RECORDING_INTERRUPTED_MESSAGE = 'A gravação foi interrompida. Tente novamente.';
export const EARLY_STOP_MESSAGE = 'Grave pelo menos 3 segundos antes de parar.';
export const RECORDING_NOT_PREPARED_MESSAGE = 'Não foi possível preparar a gravação.';

const MICROPHONE_MESSAGES: [string[], string][] = [
  [
    ['NotAllowedError', 'SecurityError'],
    'Permissão do microfone negada. Libere o microfone nas configurações do Windows e tente novamente.',
  ],
  [
    ['NotFoundError', 'DevicesNotFoundError'],
    'Nenhum microfone foi encontrado. Conecte um dispositivo e tente novamente.',
  ],
  [
    ['NotReadableError', 'TrackStartError'],
    'O microfone está sendo usado por outro aplicativo. Feche-o e tente novamente.',
  ],
];

// WebKitGTK reports a session without any capture device as a constraint
// that no device meets, naming no constraint.
function noDeviceInWebKit(error: { name?: unknown; constraint?: unknown }): boolean {
  return error.name === 'OverconstrainedError' && error.constraint === '';
}

// By the failure's name, never by its text, which differs between engines.
export function describeMicrophoneError(error: unknown): string {
  const failure: { name?: unknown; constraint?: unknown } = typeof error === 'object' && error !== null ? error : {};
  const name = noDeviceInWebKit(failure) ? 'NotFoundError' : failure.name;
  const match = MICROPHONE_MESSAGES.find(([names]) => typeof name === 'string' && names.includes(name));
  return match ? match[1] : 'Não foi possível iniciar o microfone neste dispositivo.';
}

// The recorded file takes the recorder's own type when it reports one.
export function recordingFile(chunks: BlobPart[], recorderType: string, chosenType: string, now = Date.now()): File {
  const type = recorderType || chosenType || 'audio/webm';
  const extension = type.includes('mp4') ? 'm4a' : type.includes('ogg') ? 'ogg' : 'webm';
  return new File(chunks, `minha-voz.${extension}`, { type, lastModified: now });
}

// The level of one window of unsigned 8-bit time-domain samples, raised so
// that ordinary speech fills most of the bar.
export function meterLevel(bytes: Uint8Array): number {
  let sum = 0;
  for (const byte of bytes) {
    const centred = (byte - 128) / 128;
    sum += centred * centred;
  }
  return Math.min(1, 4 * Math.sqrt(sum / METER_WINDOW));
}
