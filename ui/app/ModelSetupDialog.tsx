import { ModalDialog } from '../components/ModalDialog';
import { PendingFeature } from '../components/PendingFeature';

export interface ModelSetupDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

// The local model dialog; its downloads and profiles are not in this build yet.
export function ModelSetupDialog({ open, onOpenChange }: ModelSetupDialogProps) {
  return (
    <ModalDialog open={open} onOpenChange={onOpenChange} title="Escolher modelo local">
      <PendingFeature title="Perfis de modelo" />
    </ModalDialog>
  );
}
