// The model dialog: the running or last model download, and one action per
// profile to download, resume or prepare it.

import { Download, LoaderCircle, TriangleAlert } from 'lucide-react';

import { secondaryButton } from '../components/buttonStyles';
import { cn } from '../components/cn';
import { LiquidMetalButton } from '../components/LiquidMetalButton';
import { ModalDialog } from '../components/ModalDialog';
import { ProgressBar } from '../components/ProgressBar';
import type { ModelDownloadProgress } from '../lib/backendRecords';
import { isDownloadOfProfile } from './modelDownloads';
import type { ModelProfileId } from '../lib/modelProfiles';
import { isDownloadActive as isActiveRecord, visibleModelProfiles } from './modelState';

export interface ModelSetupDialogProps {
  open: boolean;
  modelDownload: ModelDownloadProgress | null;
  downloadPercent: number;
  backendOnline: boolean | null;
  isBackendStarting: boolean;
  // a download is active or a request of the dialog is running
  isDownloadActive: boolean;
  missingProfilesCount: number;
  isProfileInstalled: (profile: ModelProfileId) => boolean;
  isProfileDisabled: (profile: ModelProfileId) => boolean;
  getProfileLabel: (profile: string) => string;
  formatBytes: (bytes: number) => string;
  onOpenChange: (open: boolean) => void;
  onPrepareProfile: (profile: ModelProfileId) => void;
  onDownloadAll: () => void;
  onRetryDownload: () => void;
}

const INTERRUPTED_STATUSES = ['error', 'paused', 'cancelled'];
const REUSE_NOTE = ' Os arquivos e partes já validados serão reutilizados.';

function profileButtonLabel(
  download: ModelDownloadProgress | null,
  profile: ModelProfileId,
  label: string,
  installed: boolean,
) {
  const ofProfile = isDownloadOfProfile(download, profile);
  if (ofProfile && isActiveRecord(download)) return `Baixando ${label}`;
  if (ofProfile && (download?.status === 'paused' || download?.status === 'cancelled')) return `Retomar ${label}`;
  if (installed) return `${label} pronto`;
  return `Baixar ${label}`;
}

function DownloadProgress({
  download,
  percent,
  formatBytes,
}: {
  download: ModelDownloadProgress;
  percent: number;
  formatBytes: (bytes: number) => string;
}) {
  const value = Math.round(percent);
  return (
    <div className="flex flex-col gap-3 rounded-xl border border-border bg-progress-surface p-4">
      <ProgressBar label="Progresso do download do modelo" percent={value} className="h-2 w-full" />
      <div className="flex flex-wrap items-baseline justify-between gap-x-4 gap-y-1 text-sm">
        <p className="min-w-0 break-words">{download.message || 'Aguardando inicio do download.'}</p>
        <p className="shrink-0 text-xs text-text-muted tabular-nums">
          {formatBytes(download.downloaded_bytes)} / {formatBytes(download.total_bytes)}
        </p>
      </div>
    </div>
  );
}

function DownloadInterrupted({
  download,
  canRetry,
  onRetry,
}: {
  download: ModelDownloadProgress;
  canRetry: boolean;
  onRetry: () => void;
}) {
  const failed = download.status === 'error';
  return (
    <div className="flex flex-col gap-3 rounded-xl border border-primary/40 bg-primary/5 p-4 text-sm">
      <p className="flex gap-2 leading-relaxed">
        <TriangleAlert className="mt-0.5 size-4 shrink-0 text-primary" aria-hidden="true" />
        <span>
          {failed
            ? 'Não foi possível concluir o download. Verifique sua conexão e tente novamente.'
            : 'O download foi interrompido. Você pode retomá-lo quando quiser.'}
          {REUSE_NOTE}
        </span>
      </p>
      {download.error ? (
        <details className="group rounded-lg border border-border bg-background px-3 py-2">
          <summary className="cursor-pointer text-xs font-semibold text-text-muted select-none">
            Detalhes do erro
          </summary>
          <pre className="mt-2 max-h-40 overflow-auto text-xs break-words whitespace-pre-wrap">{download.error}</pre>
        </details>
      ) : null}
      <div>
        <button type="button" className={secondaryButton} disabled={!canRetry} onClick={onRetry}>
          {failed ? 'Tentar novamente' : 'Retomar download'}
        </button>
      </div>
    </div>
  );
}

export function ModelSetupDialog({
  open,
  modelDownload,
  downloadPercent,
  backendOnline,
  isBackendStarting,
  isDownloadActive,
  missingProfilesCount,
  isProfileInstalled,
  isProfileDisabled,
  getProfileLabel,
  formatBytes,
  onOpenChange,
  onPrepareProfile,
  onDownloadAll,
  onRetryDownload,
}: ModelSetupDialogProps) {
  const online = backendOnline === true;
  const interrupted = modelDownload !== null && INTERRUPTED_STATUSES.includes(modelDownload.status);
  return (
    <ModalDialog
      open={open}
      onOpenChange={onOpenChange}
      title="Escolher modelo local"
      description="Baixe a versão leve, a de alta qualidade ou as duas. Se escolher Depois, você pode voltar pelo botão Modelos locais no topo da tela principal."
    >
      <div className="flex flex-col gap-4">
        {modelDownload ? (
          <DownloadProgress download={modelDownload} percent={downloadPercent} formatBytes={formatBytes} />
        ) : null}
        {interrupted && modelDownload ? (
          <DownloadInterrupted
            download={modelDownload}
            canRetry={online && !isDownloadActive}
            onRetry={onRetryDownload}
          />
        ) : null}
        {backendOnline === false && !isBackendStarting ? (
          <p className="rounded-xl border border-border bg-surface px-4 py-3 text-sm text-text-muted">
            Prepare o motor local antes de baixar este modelo.
          </p>
        ) : null}
        <div className="grid gap-2 sm:grid-cols-2">
          {visibleModelProfiles.map(({ id }) => {
            const label = getProfileLabel(id);
            const spinning = isDownloadActive && isDownloadOfProfile(modelDownload, id);
            const installed = isProfileInstalled(id);
            return (
              <button
                key={id}
                type="button"
                disabled={isProfileDisabled(id)}
                onClick={() => onPrepareProfile(id)}
                className={cn(
                  'flex min-h-12 items-center gap-3 rounded-xl border border-border bg-surface px-4 py-3 text-left text-sm font-semibold transition-colors',
                  'enabled:hover:border-primary enabled:hover:bg-surface-hover/40 disabled:cursor-not-allowed',
                  installed && 'border-success/60',
                )}
              >
                {spinning ? (
                  <LoaderCircle className="size-4 shrink-0 animate-spin text-primary" aria-hidden="true" />
                ) : (
                  <Download
                    className={cn('size-4 shrink-0', installed ? 'text-success' : 'text-primary')}
                    aria-hidden="true"
                  />
                )}
                {profileButtonLabel(modelDownload, id, label, installed)}
              </button>
            );
          })}
        </div>
        <div className="flex flex-col-reverse gap-2 border-t border-border pt-4 sm:flex-row sm:items-center sm:justify-end">
          <button type="button" className={secondaryButton} onClick={() => onOpenChange(false)}>
            Depois
          </button>
          <LiquidMetalButton
            type="button"
            disabled={!online || isDownloadActive || missingProfilesCount === 0}
            onClick={onDownloadAll}
            icon={
              isDownloadActive ? (
                <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
              ) : (
                <Download className="size-4" aria-hidden="true" />
              )
            }
          >
            {missingProfilesCount > 1 ? 'Baixar os dois modelos' : 'Baixar modelo faltante'}
          </LiquidMetalButton>
        </div>
      </div>
    </ModalDialog>
  );
}
