import { Download, Moon, Settings, Sun } from 'lucide-react';

import { cn } from '../components/cn';
import type { BackendStatusChip } from './backendStatusChip';
import type { ApiKeyStatus } from './useGeminiKeyStatus';

export interface AppHeaderProps {
  backendStatus: BackendStatusChip;
  apiKeyStatus: ApiKeyStatus;
  isDark: boolean;
  runtimeAlertsExpanded: boolean;
  onToggleRuntimeAlerts: () => void;
  onOpenModelSetup: () => void;
  onOpenApiConfig: () => void;
  onToggleTheme: () => void;
}

const KEY_STATUS_DOTS: Record<ApiKeyStatus, { className: string; label: string }> = {
  valid: { className: 'bg-success', label: 'API configurada' },
  invalid: { className: 'bg-terracotta', label: 'API inválida' },
  checking: { className: 'bg-info animate-pulse', label: 'Verificando API' },
  missing: { className: 'bg-cloudy', label: 'API não configurada' },
};

const pill = 'rounded-full border border-border transition-colors hover:bg-surface';
const labelledPill = cn(pill, 'inline-flex items-center gap-2 px-3 py-2 text-xs font-semibold');

export function AppHeader({
  backendStatus,
  apiKeyStatus,
  isDark,
  runtimeAlertsExpanded,
  onToggleRuntimeAlerts,
  onOpenModelSetup,
  onOpenApiConfig,
  onToggleTheme,
}: AppHeaderProps) {
  const dot = KEY_STATUS_DOTS[apiKeyStatus];
  const themeLabel = isDark ? 'Usar tema claro' : 'Usar tema escuro';
  const ThemeIcon = isDark ? Sun : Moon;
  return (
    <header className="sticky top-0 z-10 border-b border-border bg-background/92 p-3 backdrop-blur-[24px] sm:px-6 sm:py-4 dark:border-white/10">
      <div className="flex w-full flex-col gap-3 lg:flex-row lg:items-center lg:justify-between">
        <h1 className="shrink-0 text-xl font-bold tracking-tight text-primary">Morvane</h1>
        <div className="flex flex-wrap items-center justify-start gap-2 lg:justify-end lg:gap-3">
          <button
            type="button"
            onClick={onToggleRuntimeAlerts}
            aria-expanded={runtimeAlertsExpanded}
            aria-controls="runtime-details-panel"
            className={cn(
              pill,
              'inline-flex items-center gap-1.5 px-3 py-1.5 text-xs font-medium',
              backendStatus.className,
            )}
          >
            {backendStatus.node}
          </button>
          <button type="button" onClick={onOpenModelSetup} aria-haspopup="dialog" className={labelledPill}>
            <Download className="size-4" aria-hidden="true" />
            Modelos locais
          </button>
          <button type="button" onClick={onOpenApiConfig} className={labelledPill}>
            <Settings className="size-4" aria-hidden="true" />
            Configurações
            <span role="img" aria-label={dot.label} className={cn('size-2 rounded-full', dot.className)} />
          </button>
          <button
            type="button"
            onClick={onToggleTheme}
            aria-label={themeLabel}
            title={themeLabel}
            className={cn(pill, 'p-2 text-text')}
          >
            <ThemeIcon className="size-4" aria-hidden="true" />
          </button>
        </div>
      </div>
    </header>
  );
}
