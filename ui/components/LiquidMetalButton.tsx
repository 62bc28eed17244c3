import type { ComponentPropsWithRef, ReactNode } from 'react';

import { cn } from './cn';
import { DEFAULT_METAL_COLOR, LiquidMetal, type MetalConfig } from './LiquidMetal';

interface LiquidMetalButtonProps extends ComponentPropsWithRef<'button'> {
  icon?: ReactNode;
  borderWidth?: number;
  contentClassName?: string;
  metalConfig?: MetalConfig;
}

// The interface's main action button: the frame's ring around a primary face.
export function LiquidMetalButton({
  children,
  icon,
  borderWidth = 2,
  className,
  contentClassName,
  metalConfig,
  disabled = false,
  ...rest
}: LiquidMetalButtonProps) {
  return (
    <button
      {...rest}
      disabled={disabled}
      className={cn(
        'group rounded-[0.75rem] border-0 bg-transparent p-0 text-left outline-none transition-colors active:translate-y-px disabled:cursor-not-allowed',
        className,
      )}
    >
      <span
        className="relative block overflow-hidden rounded-[inherit] border border-primary bg-primary"
        style={{ padding: borderWidth }}
      >
        <LiquidMetal colorBack={metalConfig?.colorBack ?? DEFAULT_METAL_COLOR} />
        <span
          className={cn(
            'relative z-10 flex items-center justify-center gap-2 rounded-[inherit] bg-primary px-5 py-3 text-sm font-semibold text-pampas transition-colors group-hover:bg-primary-hover',
            contentClassName,
          )}
        >
          {icon}
          {children}
        </span>
      </span>
    </button>
  );
}
