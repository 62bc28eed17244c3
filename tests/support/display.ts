import { spawn } from 'node:child_process';

export interface PrivateDisplay {
  // the DISPLAY value
  name: string;
  pid: number;
  exited: Promise<void>;
  // Ends the server, as a crash or a logout would.
  kill(): Promise<void>;
}

// An X server of the test's own, apart from the one the suite runs on, so
// that the test can take it away under a running program. It does not reset
// when its last client leaves, which can refuse the next one.
export function startPrivateDisplay(): Promise<PrivateDisplay> {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x900x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const exited = new Promise<void>((resolve) => server.on('exit', () => resolve()));
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3]!.on('data', (chunk) => {
      text += chunk;
      if (!text.includes('\n')) return;
      resolve({
        name: `:${text.trim()}`,
        pid: server.pid!,
        exited,
        async kill() {
          server.kill('SIGKILL');
          await exited;
        },
      });
    });
    server.on('error', reject);
    void exited.then(() => reject(new Error(`Xvfb ended before it named its display`)));
  });
}
