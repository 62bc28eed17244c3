import { Sparkles, X } from 'lucide-react';
import { useEffect, type MouseEvent } from 'react';

import { EXPRESSION_TAGS } from './expressionTags';

export interface ExpressionPickerProps {
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  onInsert: (tag: string) => void;
}

// Buttons that leave the focus, the caret and the selection in the text box.
const keepFocus = (event: MouseEvent) => event.preventDefault();

export function ExpressionPicker({ open, onToggle, onClose, onInsert }: ExpressionPickerProps) {
  useEffect(() => {
    if (!open) return;
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', closeOnEscape);
    return () => document.removeEventListener('keydown', closeOnEscape);
  }, [open, onClose]);

  return (
    <>
      <button
        type="button"
        title="Inserir expressão"
        aria-haspopup="dialog"
        aria-expanded={open}
        onMouseDown={keepFocus}
        onClick={onToggle}
        className="inline-flex items-center gap-2 rounded-full border border-border px-3 py-2 text-xs font-semibold text-text transition-colors hover:border-primary hover:bg-primary/10"
      >
        <Sparkles className="size-4 text-primary" aria-hidden="true" />
        Expressões
      </button>
      {open ? (
        <div
          data-testid="expression-overlay"
          className="fixed inset-0 z-50 flex items-center justify-center bg-slate/40 p-4 backdrop-blur-[2px]"
          onMouseDown={(event) => {
            if (event.target === event.currentTarget) onClose();
          }}
        >
          <div
            role="dialog"
            aria-label="Inserir expressão no texto"
            className="flex max-h-full w-full max-w-[680px] flex-col gap-4 overflow-y-auto rounded-2xl border border-border bg-surface p-5 text-text shadow-xl"
          >
            <div className="flex items-center justify-between gap-3">
              <h2 className="flex items-center gap-2 text-base font-semibold">
                <Sparkles className="size-5 text-primary" aria-hidden="true" />
                Expressões de voz
              </h2>
              <button
                type="button"
                title="Fechar"
                aria-label="Fechar"
                onMouseDown={keepFocus}
                onClick={onClose}
                className="rounded-full p-1.5 text-text-muted transition-colors hover:bg-surface-hover/60 hover:text-text"
              >
                <X className="size-4" aria-hidden="true" />
              </button>
            </div>
            <div className="grid grid-cols-1 gap-2 sm:grid-cols-2">
              {EXPRESSION_TAGS.map(({ tag, label, description }) => (
                <button
                  key={tag}
                  type="button"
                  title={`${description}: ${tag}`}
                  onMouseDown={keepFocus}
                  onClick={() => onInsert(tag)}
                  className="flex items-center justify-between gap-3 rounded-xl border border-border bg-background px-3 py-2.5 text-left text-sm transition-colors hover:border-primary hover:bg-primary/10"
                >
                  <span className="font-medium">{label}</span>
                  <span className="rounded-md bg-surface-hover/60 px-2 py-0.5 font-mono text-xs text-text-muted">
                    {tag}
                  </span>
                </button>
              ))}
            </div>
          </div>
        </div>
      ) : null}
    </>
  );
}
