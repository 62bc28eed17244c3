import { memo, type CSSProperties } from 'react';

import { cn } from './cn';

export const DEFAULT_METAL_COLOR = '#D97757';

// The colour of the metal layer of a frame or button; the other fields are
// accepted from callers and draw nothing.
export interface MetalConfig {
  colorBack?: string;
  colorTint?: string;
  speed?: number;
  repetition?: number;
  distortion?: number;
}

interface LiquidMetalProps {
  colorBack?: string;
  className?: string;
  style?: CSSProperties;
}

// The decorative layer behind a frame's or a button's content. With reduced
// motion it is not drawn, and the owner's own background shows instead.
export const LiquidMetal = memo(function LiquidMetal({
  colorBack = DEFAULT_METAL_COLOR,
  className,
  style,
}: LiquidMetalProps) {
  return (
    <div
      aria-hidden="true"
      className={cn('pointer-events-none absolute inset-0 z-0 motion-reduce:hidden', className)}
      style={{ ...style, backgroundColor: colorBack }}
    />
  );
});
LiquidMetal.displayName = 'LiquidMetal';
