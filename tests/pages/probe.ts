// The interface's library modules on a bare page: browser tests call them
// through `window.morvaneProbe`; in the real window a scenario named in the
// query runs by itself and posts what it saw to "/report".
import * as emotion2History from '../../ui/emotion/second/emotion2History';
import * as hostBridge from '../../ui/lib/hostBridge';
import * as uiDatabase from '../../ui/lib/uiDatabase';
import { prepareReferenceAudio } from '../../ui/local/cloning/prepareReferenceAudio';
import {
  MICROPHONE_CONSTRAINTS,
  meterLevel,
  pickRecordingType,
  recordingFile,
} from '../../ui/local/cloning/voiceRecorder';

declare global {
  interface Window {
    morvaneProbe: typeof probe;
  }
}

const probe = { ...hostBridge, ...uiDatabase, emotion2History };
window.morvaneProbe = probe;

const settle = <T>(promise: Promise<T>) =>
  promise.then(
    (value) => ({ ok: true, value }),
    (error: unknown) => ({
      ok: false,
      error: error instanceof Error ? `${error.name}: ${error.message}` : error,
      type: typeof error,
    }),
  );

async function bridgeScenario() {
  const version = await settle(hostBridge.getVersion());
  const rejected = await settle(hostBridge.invoke('no_such_command'));
  const received: unknown[] = [];
  let arrived: () => void = () => {};
  const first = new Promise<void>((resolve) => (arrived = resolve));
  const unlisten = await hostBridge.listen('probe-event', (event) => {
    received.push(event);
    arrived();
  });
  await hostBridge.invoke('emit_probe_event');
  await first;
  unlisten();
  await hostBridge.invoke('emit_probe_event');
  await new Promise((resolve) => setTimeout(resolve, 400));
  return { version, rejected, received, inside: hostBridge.isInsideDesktopHost() };
}

// Platform commands outside the window's grant, granted ones the shell does
// not implement, and the version query the footer uses.
async function permissionsScenario() {
  const calls: Record<string, unknown> = {};
  for (const [command, args] of [
    ['window.set_title', { value: 'Título trocado pela página' }],
    ['log.log', { level: 3, message: 'da página' }],
    ['webview.internal_toggle_devtools', {}],
    ['window.title', {}],
    ['app.version', {}],
  ] as const) {
    calls[command] = await settle(hostBridge.invoke(command, args));
  }
  return { calls, version: await settle(hostBridge.getVersion()), documentTitle: document.title };
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const prepared = (file: File) =>
  settle(
    prepareReferenceAudio(file).then(({ file: wav, analysis }) => ({
      name: wav.name,
      type: wav.type,
      size: wav.size,
      analysis,
    })),
  );

// The microphone as the recorder asks for it, a camera or a screen that it
// never asks for, a short recording decoded by this engine, and reference
// files of every container prepared by it. The fixtures to fetch are named
// in the query.
async function microphoneScenario() {
  const capture = navigator.mediaDevices;
  const refused = {
    camera: await settle(capture.getUserMedia({ video: true }).then(() => 'granted')),
    microphoneAndCamera: await settle(capture.getUserMedia({ audio: true, video: true }).then(() => 'granted')),
    screen: await settle(capture.getDisplayMedia({ video: true }).then(() => 'granted')),
  };
  const stream = await capture.getUserMedia({ audio: MICROPHONE_CONSTRAINTS });
  const track = stream.getAudioTracks()[0];

  const meterContext = new AudioContext();
  const analyser = meterContext.createAnalyser();
  analyser.fftSize = 256;
  meterContext.createMediaStreamSource(stream).connect(analyser);
  const levels: number[] = [];
  const bytes = new Uint8Array(256);
  const meter = setInterval(() => {
    analyser.getByteTimeDomainData(bytes);
    levels.push(meterLevel(bytes));
  }, 50);

  const chosenType = pickRecordingType();
  const recorder = chosenType ? new MediaRecorder(stream, { mimeType: chosenType }) : new MediaRecorder(stream);
  const chunks: Blob[] = [];
  recorder.ondataavailable = (event) => event.data.size > 0 && chunks.push(event.data);
  const stopped = new Promise((resolve) => (recorder.onstop = resolve));
  recorder.start(250);
  await pause(1_500);
  recorder.stop();
  await stopped;
  clearInterval(meter);
  stream.getTracks().forEach((each) => each.stop());
  await meterContext.close();

  const recording = recordingFile(chunks, recorder.mimeType, chosenType);
  const decoder = new AudioContext();
  const decoded = await settle(
    recording
      .arrayBuffer()
      .then((data) => decoder.decodeAudioData(data))
      .then((audio) => ({ seconds: audio.duration, channels: audio.numberOfChannels })),
  );
  await decoder.close();

  const files: Record<string, unknown> = {};
  for (const name of new URLSearchParams(location.search).getAll('fixture')) {
    const body = await (await fetch(`/fixtures/${name}`)).blob();
    files[name] = await prepared(new File([body], name));
  }
  return {
    refused,
    track: { kind: track.kind, label: track.label, settings: track.getSettings() },
    meterContext: meterContext.state,
    maxLevel: Math.max(0, ...levels),
    recorder: { chosenType, mimeType: recorder.mimeType, chunks: chunks.length },
    recording: { name: recording.name, type: recording.type, size: recording.size },
    decoded,
    prepared: await prepared(recording),
    files,
  };
}

const scenarios: Record<string, () => Promise<unknown>> = {
  bridge: bridgeScenario,
  permissions: permissionsScenario,
  microphone: microphoneScenario,
};
const scenario = scenarios[new URLSearchParams(location.search).get('scenario') ?? ''];
if (scenario) {
  scenario()
    .catch((error: unknown) => ({ crashed: String(error) }))
    .then((report) => fetch('/report', { method: 'POST', body: JSON.stringify(report) }));
}
