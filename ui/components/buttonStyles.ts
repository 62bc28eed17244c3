// The plain bordered button of dialogs, beside their main action.
export const secondaryButton =
  'inline-flex items-center justify-center gap-2 rounded-xl border border-border px-4 py-2.5 text-sm font-semibold transition-colors hover:bg-surface disabled:cursor-not-allowed';
