import { Slot } from '@radix-ui/react-slot';
import type { ComponentPropsWithRef } from 'react';

import { cn } from './cn';

const variants = {
  // The shell keeps a disabled button opaque with muted text; this one also fades.
  default: 'bg-primary text-white hover:bg-primary-hover disabled:bg-primary/50',
  ghost: 'hover:bg-surface-hover',
  outline: 'border border-border',
  secondary: 'bg-surface hover:bg-surface-hover',
};

const sizes = {
  sm: 'h-8 px-3',
  default: 'h-10 px-4',
  lg: 'h-12 px-6',
  icon: 'size-10',
};

export interface ButtonProps extends ComponentPropsWithRef<'button'> {
  variant?: keyof typeof variants;
  size?: keyof typeof sizes;
  // Gives the classes to the single child element instead of a button.
  asChild?: boolean;
}

// The small button of the cloud pages.
export function Button({ className, variant = 'default', size = 'default', asChild = false, ...rest }: ButtonProps) {
  const Component = asChild ? Slot : 'button';
  return (
    <Component
      className={cn(
        'inline-flex items-center justify-center gap-2 rounded-lg text-sm font-medium whitespace-nowrap transition-colors',
        'focus-visible:ring-2 focus-visible:ring-primary focus-visible:ring-offset-2 focus-visible:ring-offset-background',
        'disabled:pointer-events-none disabled:opacity-50',
        variants[variant],
        sizes[size],
        className,
      )}
      {...rest}
    />
  );
}
Button.displayName = 'Button';
