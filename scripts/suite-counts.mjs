// Prints "passed failed" for one suite's report: a Vitest JSON report or a
// JUnit XML file from CTest. A missing or unreadable report counts as one
// failure, so that a suite that crashed is never reported as clean.
import { readFileSync } from 'node:fs';

const [kind, file] = process.argv.slice(2);
let passed = 0;
let failed = 1;
try {
  const text = readFileSync(file, 'utf8');
  if (kind === 'vitest') {
    const report = JSON.parse(text);
    passed = report.numPassedTests;
    failed = report.numFailedTests + (report.success || report.numFailedTests > 0 ? 0 : 1);
  } else {
    const suite = text.match(/<testsuite\b[^>]*>/)?.[0] ?? '';
    const count = (name) => Number(suite.match(new RegExp(`\\b${name}="(\\d+)"`))?.[1] ?? 0);
    failed = count('failures') + count('errors');
    passed = count('tests') - failed - count('skipped') - count('disabled');
    if (!suite) failed = 1;
  }
} catch {
  passed = 0;
  failed = 1;
}
console.log(`${passed} ${failed}`);
