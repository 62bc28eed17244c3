// The plain-text report that the status panel copies for support.

import type { JsonObject } from '../lib/jsonValues';
import { labelProfileIds } from '../models/modelDevices';
import { redactSecrets, redactSecretValues } from '../lib/secretRedaction';
import type { StartupIssue } from '../lib/startupIssues';

export interface DiagnosticsReportInput {
  now: Date;
  backendOnline: boolean | null;
  issues: StartupIssue[];
  checks: JsonObject | null;
}

function issueLines(issue: StartupIssue): string[] {
  const lines = ['', `[${issue.severity.toUpperCase()}] ${issue.code} - ${issue.title}`, issue.message];
  if (issue.details) lines.push(`Detalhes: ${issue.details}`);
  if (issue.solution?.length)
    lines.push('Solucoes sugeridas:', ...issue.solution.map((step, index) => `${index + 1}. ${step}`));
  if (issue.logs?.length) lines.push('Logs:', ...issue.logs.map((line) => `- ${line}`));
  return lines;
}

export function buildDiagnosticsReport({ now, backendOnline, issues, checks }: DiagnosticsReportInput): string {
  const lines = [`Morvane diagnostics - ${now.toISOString()}`, `Backend online: ${String(backendOnline)}`];
  for (const issue of issues) lines.push(...issueLines(issue));
  if (checks && Object.keys(checks).length > 0) {
    lines.push('', 'Checks:', JSON.stringify(redactSecretValues(labelProfileIds(checks)), null, 2));
  }
  return redactSecrets(lines.join('\n'));
}
