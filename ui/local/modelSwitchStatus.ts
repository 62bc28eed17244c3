// What the settings panel says about the selected model profile: whether it
// is changing, ready to generate, or waiting, in one line and one badge.

import type { ModelProfileStatus } from '../lib/backendRecords';

export interface ModelSwitchInput {
  profileLabel: string;
  activeBackendModelLabel: string;
  modelStatus: ModelProfileStatus | null;
  isModelSwitching: boolean;
  isModelLoading: boolean;
  isGenerationBusy: boolean;
  profileSelectionMismatch: boolean;
}

export type ModelSwitchBadge = 'changing' | 'ready' | 'waiting';

export interface ModelSwitchStatus {
  // disables the profile and GPU choices
  busy: boolean;
  changing: boolean;
  ready: boolean;
  line: string;
  badge: ModelSwitchBadge;
  loadingState: string;
}

export const BADGE_TEXT: Record<ModelSwitchBadge, string> = {
  changing: 'Trocando modelo',
  ready: 'Ativo e pronto',
  waiting: 'Aguardando ativação',
};

function statusLine(input: ModelSwitchInput, changing: boolean, ready: boolean): string {
  const name = input.profileLabel;
  const active = input.activeBackendModelLabel;
  const status = input.modelStatus;
  if (changing) return `Trocando para ${name}. Aguarde a confirmação de que o modelo ficou ativo.`;
  if (ready) return `${active || name} ativo e pronto para gerar.`;
  if (input.profileSelectionMismatch) return `Selecionado: ${name}. Ativo agora: ${active || 'não informado'}.`;
  if (status?.installed && status.runnable) return `${name} instalado, aguardando ativação.`;
  if (status?.installed) return status.detail || `${name} não está disponível neste ambiente.`;
  return 'Baixe este perfil para usar neste PC.';
}

export function modelSwitchStatus(input: ModelSwitchInput): ModelSwitchStatus {
  const changing = input.isModelSwitching || input.isModelLoading;
  const status = input.modelStatus;
  const ready =
    !changing && !!status?.installed && status.runnable && status.is_active && !input.profileSelectionMismatch;
  return {
    busy: changing || input.isGenerationBusy,
    changing,
    ready,
    line: statusLine(input, changing, ready),
    badge: changing ? 'changing' : ready ? 'ready' : 'waiting',
    loadingState: changing ? 'Em andamento' : status?.is_active ? 'Concluído' : 'Aguardando',
  };
}

// The pitch in semitones as its badge shows it: +1.5 st, -2 st, 0 st.
export function pitchBadgeText(pitchShift: number): string {
  return pitchShift > 0 ? `+${pitchShift} st` : `${pitchShift} st`;
}
