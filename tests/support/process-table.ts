import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

// The fields of /proc/PID/stat after the name, from the state on.
export function statFields(pid: number): string[] {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

export function parentOf(pid: number): number {
  return Number(statFields(pid)[1]);
}

export function commandOf(pid: number): string[] {
  return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
}

// The processes below `ancestor` whose program is `name`.
export function descendantsNamed(ancestor: number, name: string): number[] {
  const parents = new Map<number, number>();
  const names = new Map<number, string>();
  for (const entry of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      parents.set(Number(entry), parentOf(Number(entry)));
      names.set(Number(entry), path.basename(commandOf(Number(entry))[0]));
    } catch {
      // gone since the folder was read
    }
  }
  const below = (pid: number): boolean => {
    const parent = parents.get(pid);
    return parent === ancestor || (parent !== undefined && parent > 1 && below(parent));
  };
  return [...names].filter(([pid, program]) => program === name && below(pid)).map(([pid]) => pid);
}
