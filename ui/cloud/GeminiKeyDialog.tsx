import { KeyRound } from 'lucide-react';

import { ModalDialog } from '../components/ModalDialog';
import { PendingFeature } from '../components/PendingFeature';

export interface GeminiKeyDialogProps {
  onClose: () => void;
}

// Open while it is rendered; every way out calls onClose.
export function GeminiKeyDialog({ onClose }: GeminiKeyDialogProps) {
  return (
    <ModalDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={
        <span className="flex items-center gap-2">
          <KeyRound className="size-5 text-primary" aria-hidden="true" />
          {' Configurações do Gemini'}
        </span>
      }
      description="Adicione até 20 chaves. No app instalado, elas são protegidas pela conta do Windows e usadas em rodízio automático."
    >
      <div className="flex flex-col gap-4">
        <PendingFeature title="Chaves de API" />
        <div className="flex justify-end">
          <button
            type="button"
            onClick={onClose}
            className="rounded-full border border-border px-4 py-2 text-sm font-semibold transition-colors hover:bg-surface"
          >
            Cancelar
          </button>
        </div>
      </div>
    </ModalDialog>
  );
}
