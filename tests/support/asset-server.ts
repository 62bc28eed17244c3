import { toolBin } from './paths';
import { start } from './process';

// The embedded interface on a loopback port, answered as the host answers
// its window (morvane-asset-serve).
export async function startAssetServer(): Promise<{ url: string; close: () => Promise<void> }> {
  const server = start(toolBin('morvane-asset-serve'), ['--port', '0']);
  const port = await server.waitForLine(/^\d+$/);
  return {
    url: `http://127.0.0.1:${port}`,
    close: async () => {
      server.child.kill('SIGTERM');
      await server.exited;
    },
  };
}
