import type { ReactNode } from 'react';

import { cn } from '../components/cn';

// One numbered step of the batch page: a card with its heading and optional
// line under it.
export function BatchPageSection({
  title,
  description,
  className,
  children,
}: {
  title: string;
  description?: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <section
      aria-label={title}
      className={cn('rounded-2xl border border-border bg-surface/80 p-5 shadow-sm backdrop-blur-sm sm:p-6', className)}
    >
      <h2 className="text-lg font-bold text-text">{title}</h2>
      {description && <p className="mt-1 text-sm text-text-muted">{description}</p>}
      <div className="mt-4 flex flex-col gap-4">{children}</div>
    </section>
  );
}
