import { spawn, type ChildProcess, type SpawnOptions } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

export interface Spawned {
  child: ChildProcess;
  lines: string[];
  waitForLine(pattern: RegExp, timeoutMs?: number): Promise<string>;
  exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
}

// Starts a program and keeps every line of its standard output and error.
export function start(program: string, args: string[] = [], options: SpawnOptions = {}): Spawned {
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  const lines: string[] = [];
  const waiters = new Set<() => void>();
  for (const stream of [child.stdout, child.stderr]) {
    if (!stream) continue;
    createInterface({ input: stream }).on('line', (line) => {
      lines.push(line);
      for (const wake of waiters) wake();
    });
  }
  const exited = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((resolve) =>
    child.on('exit', (code, signal) => resolve({ code, signal })),
  );
  // Once the program has ended and its output is read, no line can come.
  const closed = new Promise<void>((resolve) => child.on('close', () => resolve()));
  function waitForLine(pattern: RegExp, timeoutMs = 20_000): Promise<string> {
    return new Promise((resolve, reject) => {
      const stop = (error: Error | null, hit?: string) => {
        clearTimeout(timer);
        waiters.delete(onLine);
        if (error) reject(error);
        else resolve(hit!);
      };
      const check = () => {
        const hit = lines.find((line) => pattern.test(line));
        if (hit === undefined) return false;
        stop(null, hit);
        return true;
      };
      const onLine = () => void check();
      const timer = setTimeout(
        () => stop(new Error(`no line matching ${pattern} within ${timeoutMs} ms:\n${lines.join('\n')}`)),
        timeoutMs,
      );
      if (!check()) waiters.add(onLine);
      void closed.then(() => {
        if (!check()) stop(new Error(`the program ended with no line matching ${pattern}:\n${lines.join('\n')}`));
      });
    });
  }
  return { child, lines, waitForLine, exited };
}

// A fresh folder that the test owns; removed by the returned function.
export function tempDir(prefix = 'morvane-test-'): { dir: string; remove: () => void } {
  const dir = mkdtempSync(path.join(os.tmpdir(), prefix));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Ends every process whose environment holds `variable` (NAME=value): what
// a private session started, such as the daemons activated on its bus,
// which outlive it.
export function endProcessesWith(variable: string): void {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(variable))
        process.kill(Number(entry), 'SIGKILL');
    } catch {
      // gone since the folder was read, or not ours to read
    }
  }
}
