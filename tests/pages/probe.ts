// The interface's library modules on a bare page: browser tests call them
// through `window.morvaneProbe`; in the real window a scenario named in the
// query runs by itself and posts what it saw to "/report".
import * as hostBridge from '../../ui/lib/hostBridge';
import * as uiDatabase from '../../ui/lib/uiDatabase';

declare global {
  interface Window {
    morvaneProbe: typeof probe;
  }
}

const probe = { ...hostBridge, ...uiDatabase };
window.morvaneProbe = probe;

const settle = <T>(promise: Promise<T>) =>
  promise.then(
    (value) => ({ ok: true, value }),
    (error: unknown) => ({ ok: false, error: error instanceof Error ? `${error.name}: ${error.message}` : error, type: typeof error }),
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

const scenarios: Record<string, () => Promise<unknown>> = { bridge: bridgeScenario, permissions: permissionsScenario };
const scenario = scenarios[new URLSearchParams(location.search).get('scenario') ?? ''];
if (scenario) {
  scenario()
    .catch((error: unknown) => ({ crashed: String(error) }))
    .then((report) => fetch('/report', { method: 'POST', body: JSON.stringify(report) }));
}
