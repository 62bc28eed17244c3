import { Info, LoaderCircle, Rocket } from 'lucide-react';

import type { StartupIssue } from '../lib/startupIssues';

export interface RuntimeDetailsPanelProps {
  backendOnline: boolean | null;
  hasStartupIssue: boolean;
  isRetryingBackendStartup: boolean;
  runtimeIssues: StartupIssue[];
  getIssueKey: (issue: StartupIssue) => string;
  onRetryBackendStartup: () => void;
  onClose: () => void;
}

const action =
  'inline-flex items-center gap-2 rounded-full border border-border px-3 py-2 text-xs font-semibold transition-colors hover:bg-surface';

// The status panel's heading, its retry and the merged issues; its tiles,
// issue details, report and local-data clearing are not in this build yet.
export function RuntimeDetailsPanel({
  backendOnline,
  hasStartupIssue,
  isRetryingBackendStartup,
  runtimeIssues,
  getIssueKey,
  onRetryBackendStartup,
  onClose,
}: RuntimeDetailsPanelProps) {
  return (
    <section id="runtime-details-panel" className="flex flex-col gap-4 rounded-2xl border border-border bg-surface p-5 shadow-sm">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="flex items-center gap-2 text-lg font-semibold">
          <Info className="size-5 text-primary" aria-hidden="true" />
          Status e detalhes do Morvane
        </h2>
        <div className="flex flex-wrap gap-2">
          {backendOnline === false || hasStartupIssue ? (
            <button type="button" onClick={onRetryBackendStartup} disabled={isRetryingBackendStartup} className={action}>
              {isRetryingBackendStartup ? (
                <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
              ) : (
                <Rocket className="size-4" aria-hidden="true" />
              )}
              {isRetryingBackendStartup ? 'Tentando...' : 'Tentar novamente'}
            </button>
          ) : null}
          <button type="button" onClick={onClose} className={action}>
            Fechar
          </button>
        </div>
      </div>
      {runtimeIssues.length === 0 ? (
        <p className="text-sm text-text-muted">Nenhum aviso ativo no momento.</p>
      ) : (
        <ul className="flex flex-col gap-3">
          {runtimeIssues.map((issue) => (
            <li key={getIssueKey(issue)} className="rounded-xl border border-border bg-background p-4">
              <p className="font-semibold">{issue.title}</p>
              <p className="mt-1 text-sm text-text-muted">{issue.message}</p>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
