import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const buildDir = process.env.MORVANE_BUILD_DIR ?? path.join(repoRoot, 'build');
export const testBin = (name: string) => path.join(buildDir, 'tests', name);
export const toolBin = (name: string) => path.join(buildDir, 'tools', name);
