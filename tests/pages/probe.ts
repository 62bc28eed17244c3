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

const scenarios: Record<string, () => Promise<unknown>> = { bridge: bridgeScenario };
const scenario = scenarios[new URLSearchParams(location.search).get('scenario') ?? ''];
if (scenario) {
  scenario()
    .catch((error: unknown) => ({ crashed: String(error) }))
    .then((report) => fetch('/report', { method: 'POST', body: JSON.stringify(report) }));
}
