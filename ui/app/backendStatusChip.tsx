import { CircleCheck, LoaderCircle, WifiOff } from 'lucide-react';
import type { ReactNode } from 'react';

export interface BackendStatusChip {
  className: string;
  node: ReactNode;
}

export interface BackendStatusInput {
  startupActive: boolean;
  backendOnline: boolean | null;
  selectedModelMissing: boolean;
  modelLoading: boolean;
  modelLoaded: boolean;
  packagedVoicesEmpty: boolean;
}

const surface = 'bg-surface text-text';
const muted = 'border-transparent text-text-muted';
const spinner = <LoaderCircle className="size-3.5 animate-spin" aria-hidden="true" />;
const offline = <WifiOff className="size-3.5 text-primary" aria-hidden="true" />;
const ready = <CircleCheck className="size-3.5 text-success" aria-hidden="true" />;

const chip = (className: string, icon: ReactNode, text: string): BackendStatusChip => ({
  className,
  node: (
    <>
      {icon}
      {` ${text}`}
    </>
  ),
});

// The one-line summary of the local resources in the header; the first
// matching row wins.
export function backendStatusChip(input: BackendStatusInput): BackendStatusChip {
  if (input.startupActive) return chip(surface, spinner, 'Preparando Morvane');
  if (input.backendOnline === false) return chip(surface, offline, 'Backend indisponivel');
  if (input.selectedModelMissing) return chip(surface, offline, 'Modelo ausente');
  if (input.modelLoading) return chip(surface, spinner, 'Carregando modelo');
  if (input.modelLoaded) return chip(surface, ready, 'Pronto');
  if (input.backendOnline && input.packagedVoicesEmpty) return chip(surface, spinner, 'Carregando vozes');
  if (input.backendOnline) return chip(surface, ready, 'Morvane pronto');
  return chip(muted, spinner, 'Iniciando Morvane');
}
