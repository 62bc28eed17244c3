import { TriangleAlert, X } from 'lucide-react';

import { cn } from './cn';
import { errorTone } from './errorTone';

interface ErrorAlertProps {
  message: string;
  onDismiss: () => void;
}

// The dismissable error box of the local modes; the dismiss button comes
// first so that keyboard users reach it before the text.
export function ErrorAlert({ message, onDismiss }: ErrorAlertProps) {
  return (
    <div
      role="alert"
      className={cn('flex items-center gap-3 rounded-xl border px-5 py-3 text-sm text-text', errorTone)}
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
      <TriangleAlert className="size-4 shrink-0 text-red-600 dark:text-red-400" aria-hidden="true" />
      <span className="min-w-0 break-words whitespace-pre-line">{message}</span>
    </div>
  );
}
