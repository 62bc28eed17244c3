#!/usr/bin/env node
// Fails the build when the MP3 encoder's script it is about to embed is not
// the one scripts/patch-mp3-encoder.mjs makes: a plain `npm ci` leaves the
// package's own file, which writes the same bytes with the old memory and
// speed.
//
//   node scripts/check-mp3-encoder.mjs FILE   (run by the build)
import { existsSync, readFileSync } from 'node:fs';

import { PATCHED_SHA256, sha256 } from './patch-mp3-encoder.mjs';

const file = process.argv[2];
if (!existsSync(file) || sha256(readFileSync(file)) !== PATCHED_SHA256) {
  console.error(
    `The MP3 encoder's script ${file} is not the patched one (a plain npm ci leaves the package's own file): run ./scripts/install-deps.sh`,
  );
  process.exit(1);
}
