// Prints "passed failed" for one suite's report: a Vitest JSON report, a
// JUnit XML file from CTest, or the folder of scripts/lint.sh. A missing or
// unreadable report counts as one failure, so that a suite that crashed is
// never reported as clean.
import { readFileSync } from 'node:fs';

const read = (file) => readFileSync(file, 'utf8');

function vitestCounts(file) {
  const report = JSON.parse(read(file));
  return [report.numPassedTests, report.numFailedTests + (report.success || report.numFailedTests > 0 ? 0 : 1)];
}

// Each file ESLint lints is a test, failed by any finding; Prettier's check is
// one test more when clean, and fails once per file it would change.
function lintCounts(folder) {
  const linted = JSON.parse(read(`${folder}/eslint.json`));
  const unformatted = read(`${folder}/unformatted.txt`).split('\n').filter(Boolean).length;
  const findings = linted.filter((result) => result.messages.length > 0).length;
  return [linted.length - findings + (unformatted === 0 ? 1 : 0), findings + unformatted];
}

function junitCounts(file) {
  const suite = read(file).match(/<testsuite\b[^>]*>/)?.[0] ?? '';
  const count = (name) => Number(suite.match(new RegExp(`\\b${name}="(\\d+)"`))?.[1] ?? 0);
  const failed = count('failures') + count('errors');
  if (!suite) return [0, 1];
  return [count('tests') - failed - count('skipped') - count('disabled'), failed];
}

const [kind, report] = process.argv.slice(2);
let passed = 0;
let failed = 1;
try {
  [passed, failed] = { vitest: vitestCounts, lint: lintCounts }[kind]?.(report) ?? junitCounts(report);
} catch {
  passed = 0;
  failed = 1;
}
console.log(`${passed} ${failed}`);
