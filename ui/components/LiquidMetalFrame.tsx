import type { ComponentPropsWithRef } from 'react';

import { cn } from './cn';
import { DEFAULT_METAL_COLOR, LiquidMetal, type MetalConfig } from './LiquidMetal';

interface LiquidMetalFrameProps extends ComponentPropsWithRef<'div'> {
  borderWidth?: number;
  contentClassName?: string;
  metalConfig?: MetalConfig;
}

// A panel drawn as a 1px border, a coloured ring of `borderWidth` px and a
// surface-coloured inside.
export function LiquidMetalFrame({
  children,
  borderWidth = 2,
  className,
  contentClassName,
  metalConfig,
  style,
  ...rest
}: LiquidMetalFrameProps) {
  return (
    <div
      {...rest}
      className={cn('relative overflow-hidden rounded-[0.75rem] border border-border bg-primary', className)}
      style={{ padding: borderWidth, ...style }}
    >
      <LiquidMetal colorBack={metalConfig?.colorBack ?? DEFAULT_METAL_COLOR} />
      <div className={cn('relative z-10 rounded-[inherit] bg-surface', contentClassName)}>{children}</div>
    </div>
  );
}
