import { ClipboardCopy, Info, LoaderCircle, Rocket, Trash2, TriangleAlert, X } from 'lucide-react';
import type { ReactNode } from 'react';

import { cn } from '../components/cn';
import { ProgressBar } from '../components/ProgressBar';
import type { StartupIssue } from '../lib/startupIssues';
import type { ApiKeyStatus } from './useGeminiKeyStatus';

export interface RuntimeDetailsPanelProps {
  backendOnline: boolean | null;
  hasStartupIssue: boolean;
  isBackendStartupActive: boolean;
  isRetryingBackendStartup: boolean;
  deviceLabel: string;
  modelLabel: string;
  apiKeyStatus: ApiKeyStatus;
  showBackendRuntimeDownload: boolean;
  backendRuntimeDownloadMessage: string;
  backendRuntimeDownloadCounters: string | null;
  backendRuntimeTotalBytes: number;
  backendRuntimeDownloadPercent: number;
  runtimeIssues: StartupIssue[];
  getIssueKey: (issue: StartupIssue) => string;
  getIssueClassName: (issue: StartupIssue) => string;
  getIssueIcon: (issue: StartupIssue) => ReactNode;
  isStoredStartupIssue: (issue: StartupIssue) => boolean;
  onRetryBackendStartup: () => void;
  onCopyReport: () => void;
  onClearLocalPreferences: () => void;
  onClose: () => void;
  onDismissStartupIssue: () => void;
}

// One look for every card, whatever the severity.
export const ISSUE_CARD_CLASS = 'rounded-xl border border-border/70 bg-background p-4 dark:border-white/10';

export function issueIcon(issue: StartupIssue): ReactNode {
  return issue.severity === 'error' || issue.severity === 'warning' ? (
    <TriangleAlert className="size-4 shrink-0 text-primary" aria-hidden="true" />
  ) : (
    <Info className="size-4 shrink-0 text-info" aria-hidden="true" />
  );
}

const GEMINI_LABELS: Partial<Record<ApiKeyStatus, string>> = { valid: 'Configurado', checking: 'Verificando' };

const action =
  'inline-flex items-center gap-2 rounded-full border px-3 py-2 text-xs font-semibold transition-colors disabled:cursor-not-allowed';
const plainAction = cn(action, 'border-border hover:bg-surface-hover/40');

function Tile({ label, value }: { label: string; value: string }) {
  return (
    <div className="min-w-0 rounded-xl border border-border/70 bg-background px-4 py-3 dark:border-white/10">
      <p className="text-[11px] font-semibold uppercase tracking-wider text-text-muted">{label}</p>
      <p className="mt-1 truncate text-sm font-bold" title={value}>
        {value}
      </p>
    </div>
  );
}

interface DownloadBoxProps {
  message: string;
  counters: string | null;
  totalBytes: number;
  percent: number;
}

function DownloadBox({ message, counters, totalBytes, percent }: DownloadBoxProps) {
  const known = totalBytes > 0;
  return (
    <div className="flex flex-col gap-2 rounded-xl border border-border/70 bg-progress-surface p-4 dark:border-white/10">
      <div className="flex flex-wrap items-baseline justify-between gap-x-3 gap-y-1">
        <p className="min-w-0 break-words text-sm font-semibold">{message}</p>
        {counters ? <p className="font-mono text-xs text-text-muted">{counters}</p> : null}
      </div>
      <ProgressBar label="Download do backend local" percent={known ? percent : undefined} className="h-2" />
      {known ? <p className="text-xs text-text-muted">{`${percent.toFixed(1)}% do backend local`}</p> : null}
    </div>
  );
}

interface IssueCardProps {
  issue: StartupIssue;
  className: string;
  icon: ReactNode;
  stored: boolean;
  onDismiss: () => void;
}

function IssueCard({ issue, className, icon, stored, onDismiss }: IssueCardProps) {
  return (
    <li className={cn('flex min-w-0 flex-col gap-2', className)}>
      <p className="flex items-start gap-2 font-semibold">
        <span className="mt-0.5">{icon}</span>
        <span className="min-w-0 break-words">{issue.title}</span>
      </p>
      <p className="break-words text-sm text-text-muted">{issue.message}</p>
      {issue.solution?.length ? (
        <div className="text-sm">
          <p className="font-semibold">Como resolver:</p>
          <ol className="mt-1 list-decimal space-y-0.5 pl-5 text-text-muted">
            {issue.solution.map((step, index) => (
              <li key={index} className="break-words">
                {step}
              </li>
            ))}
          </ol>
        </div>
      ) : null}
      <details className="group text-sm">
        <summary className="cursor-pointer select-none text-xs font-semibold text-text-muted hover:text-text">
          Detalhes técnicos
        </summary>
        <div className="mt-2 flex min-w-0 flex-col gap-2 rounded-lg border border-border/60 bg-surface p-3 text-xs dark:border-white/10">
          <p>
            <span className="font-semibold">Código:</span> <code className="font-mono break-all">{issue.code}</code>
          </p>
          {issue.details ? (
            <p className="break-words whitespace-pre-wrap">
              <span className="font-semibold">Diagnóstico:</span> {issue.details}
            </p>
          ) : null}
          {issue.logs?.length ? (
            <pre className="max-h-64 overflow-auto rounded-md bg-background p-2 font-mono text-[11px] leading-relaxed whitespace-pre-wrap break-all">
              {issue.logs.join('\n')}
            </pre>
          ) : null}
        </div>
      </details>
      {stored ? (
        <button type="button" onClick={onDismiss} className={cn(plainAction, 'self-start')}>
          Marcar como resolvido
        </button>
      ) : null}
    </li>
  );
}

// Why the local resources are not ready and what to do about it; rebuilt
// from the page's state on every render.
export function RuntimeDetailsPanel(props: RuntimeDetailsPanelProps) {
  const { backendOnline, isRetryingBackendStartup: retrying, runtimeIssues } = props;
  const engine = backendOnline === true ? 'Online' : props.isBackendStartupActive ? 'Preparando' : 'Indisponível';
  return (
    <section
      id="runtime-details-panel"
      aria-labelledby="runtime-details-heading"
      className="flex flex-col gap-5 rounded-2xl border border-border bg-surface p-5 shadow-sm"
    >
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h2 id="runtime-details-heading" className="flex items-center gap-2 text-base font-semibold">
          <Info className="size-5 text-info" aria-hidden="true" />
          Status e detalhes do Morvane
        </h2>
        <div className="flex flex-wrap gap-2">
          {backendOnline === false || props.hasStartupIssue ? (
            <button
              type="button"
              onClick={props.onRetryBackendStartup}
              disabled={retrying}
              className={cn(
                action,
                'border-primary bg-primary text-on-primary enabled:hover:bg-primary-hover disabled:opacity-70',
              )}
            >
              {retrying ? (
                <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
              ) : (
                <Rocket className="size-4" aria-hidden="true" />
              )}
              {retrying ? 'Tentando...' : 'Tentar novamente'}
            </button>
          ) : null}
          <button type="button" onClick={props.onCopyReport} className={plainAction}>
            <ClipboardCopy className="size-4" aria-hidden="true" />
            Copiar relatório
          </button>
          <button type="button" onClick={props.onClearLocalPreferences} className={plainAction}>
            <Trash2 className="size-4" aria-hidden="true" />
            Limpar dados locais
          </button>
          <button type="button" onClick={props.onClose} className={plainAction}>
            <X className="size-4" aria-hidden="true" />
            Fechar
          </button>
        </div>
      </div>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-4">
        <Tile label="Motor local" value={engine} />
        <Tile label="Dispositivo" value={props.deviceLabel} />
        <Tile label="Modelo" value={props.modelLabel} />
        <Tile label="Gemini" value={GEMINI_LABELS[props.apiKeyStatus] ?? 'Não configurado'} />
      </div>
      {props.showBackendRuntimeDownload ? (
        <DownloadBox
          message={props.backendRuntimeDownloadMessage}
          counters={props.backendRuntimeDownloadCounters}
          totalBytes={props.backendRuntimeTotalBytes}
          percent={props.backendRuntimeDownloadPercent}
        />
      ) : null}
      {runtimeIssues.length === 0 ? (
        <p className="text-sm text-text-muted">Nenhum aviso ativo no momento.</p>
      ) : (
        <ul className="flex flex-col gap-3">
          {runtimeIssues.map((issue) => (
            <IssueCard
              key={props.getIssueKey(issue)}
              issue={issue}
              className={props.getIssueClassName(issue)}
              icon={props.getIssueIcon(issue)}
              stored={props.isStoredStartupIssue(issue)}
              onDismiss={props.onDismissStartupIssue}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
