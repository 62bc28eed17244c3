import type { ReactNode } from 'react';

// The layout of a cloud page that is not in this build yet: its own header
// (with the page's own controls) above a pending body.
export function CloudPageFrame({
  title,
  controls,
  children,
}: {
  title: string;
  controls: ReactNode;
  children: ReactNode;
}) {
  return (
    <div className="flex min-h-screen flex-col bg-background font-sans text-text">
      <header className="flex flex-wrap items-center justify-between gap-3 border-b border-border px-6 py-4 dark:border-white/10">
        <h1 className="text-xl font-bold tracking-tight text-primary">{title}</h1>
        <div className="flex flex-wrap items-center gap-2">{controls}</div>
      </header>
      <main className="mx-auto flex w-full max-w-6xl flex-1 flex-col gap-4 px-6 py-6">{children}</main>
    </div>
  );
}

export const cloudHeaderButton =
  'inline-flex items-center gap-2 rounded-full border border-border px-3 py-2 text-xs font-semibold transition-colors hover:bg-surface';
