import type { ComponentPropsWithRef } from 'react';

import { cn } from '../../components/cn';

// The page's plain panels: a bordered box, a header column, a muted line and a body.
export function Card({ className, ...rest }: ComponentPropsWithRef<'div'>) {
  return <div className={cn('rounded-2xl border border-border bg-surface', className)} {...rest} />;
}

export function CardHeader({ className, ...rest }: ComponentPropsWithRef<'div'>) {
  return <div className={cn('flex flex-col gap-1 p-5', className)} {...rest} />;
}

export function CardDescription({ className, ...rest }: ComponentPropsWithRef<'p'>) {
  return <p className={cn('text-sm text-text-muted', className)} {...rest} />;
}

export function CardContent({ className, ...rest }: ComponentPropsWithRef<'div'>) {
  return <div className={cn('px-5 pb-5', className)} {...rest} />;
}
