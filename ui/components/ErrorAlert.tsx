import { X } from 'lucide-react';

interface ErrorAlertProps {
  message: string;
  onDismiss: () => void;
}

// The dismissable message box of the local modes; the dismiss button comes
// first so that keyboard users reach it before the text.
export function ErrorAlert({ message, onDismiss }: ErrorAlertProps) {
  return (
    <div
      role="alert"
      className="flex items-center gap-3 rounded-xl border border-border bg-surface-hover px-5 py-3 text-sm text-text dark:border-border/50 dark:bg-surface-hover/40"
    >
      <button
        type="button"
        onClick={onDismiss}
        aria-label="Fechar aviso de erro"
        title="Fechar"
        className="shrink-0 rounded-sm p-0.5 transition-colors hover:bg-surface-hover dark:hover:bg-surface-hover/50"
      >
        <X className="size-4" aria-hidden="true" />
      </button>
      <span className="min-w-0 break-words whitespace-pre-line">{message}</span>
    </div>
  );
}
