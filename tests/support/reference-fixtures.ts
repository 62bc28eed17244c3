import { execFileSync } from 'node:child_process';
import { existsSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { buildDir, repoRoot } from './paths';

const script = path.join(repoRoot, 'scripts', 'make-reference-fixtures.sh');

// The folder of voice reference files made by the project's script, made
// again whenever the script is newer than the last run.
export function referenceFixtures(): string {
  const dir = path.join(buildDir, 'reference-fixtures');
  const stamp = path.join(dir, '.made');
  if (!existsSync(stamp) || statSync(stamp).mtimeMs < statSync(script).mtimeMs) {
    rmSync(dir, { recursive: true, force: true });
    execFileSync(script, [dir], { stdio: 'inherit' });
    writeFileSync(stamp, '');
  }
  return dir;
}

export const fixture = (name: string) => path.join(referenceFixtures(), name);
