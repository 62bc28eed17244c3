import * as Dialog from '@radix-ui/react-dialog';
import { X } from 'lucide-react';
import { useRef, type ReactNode } from 'react';

import { cn } from './cn';

interface ModalDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  className?: string;
}

// The one dialog frame of the interface. The owner decides whether it is
// open; Escape, a press outside and the close button only ask to close.
export function ModalDialog({ open, onOpenChange, title, description, children, className }: ModalDialogProps) {
  // Owners open the dialog from any control, not from a dialog trigger, so
  // the element to return focus to is taken when the dialog takes focus.
  const opener = useRef<Element | null>(null);
  const rememberOpener = () => {
    opener.current = document.activeElement;
  };
  const returnFocus = (event: Event) => {
    event.preventDefault();
    if (opener.current instanceof HTMLElement && opener.current.isConnected) opener.current.focus();
    opener.current = null;
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-[#141413]/60 backdrop-blur-[8px]" />
        <Dialog.Content
          className={cn(
            'fixed top-1/2 left-1/2 z-50 max-h-[90vh] w-[calc(100vw-2rem)] max-w-[36rem] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-2xl border border-border bg-background p-6 text-text shadow-2xl',
            className,
          )}
          onOpenAutoFocus={rememberOpener}
          onCloseAutoFocus={returnFocus}
          {...(description ? {} : { 'aria-describedby': undefined })}
        >
          <div className="pr-10">
            <Dialog.Title className="text-xl font-bold">{title}</Dialog.Title>
            {description ? (
              <Dialog.Description className="mt-2 text-sm leading-relaxed text-text-muted">
                {description}
              </Dialog.Description>
            ) : null}
          </div>
          <Dialog.Close
            aria-label="Fechar"
            className="absolute top-4 right-4 rounded-full p-2 text-text-muted transition-colors hover:bg-surface hover:text-text"
          >
            <X className="size-5" aria-hidden="true" />
          </Dialog.Close>
          <div className="mt-5">{children}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
