import type { ReactNode } from 'react';

// The stand-in of a panel or page whose feature is not in this build yet:
// it takes its place in the layout with its title.
export function PendingFeature({ title, children }: { title: ReactNode; children?: ReactNode }) {
  return (
    <section aria-label={typeof title === 'string' ? title : undefined} className="rounded-2xl border border-border bg-surface p-5 shadow-sm">
      <h2 className="flex items-center gap-2 text-lg font-semibold text-text">{title}</h2>
      {children ? <div className="mt-3">{children}</div> : <p className="mt-1 text-sm text-text-muted">Disponível em breve.</p>}
    </section>
  );
}
