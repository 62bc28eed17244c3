import { cn } from './cn';

export interface ProgressBarProps {
  label: string;
  // 0 to 100; without it the bar shows work of unknown length
  percent?: number;
  className?: string;
  fillClassName?: string;
}

// A filled track, named for assistive technology.
export function ProgressBar({ label, percent, className, fillClassName }: ProgressBarProps) {
  const known = percent !== undefined;
  const filled = known ? Math.max(0, Math.min(percent, 100)) : 0;
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={known ? Math.round(filled) : undefined}
      className={cn('overflow-hidden rounded-full bg-progress-track', className)}
    >
      <div
        className={cn('h-full rounded-full bg-progress-fill', !known && 'w-1/3 animate-pulse', fillClassName)}
        style={known ? { width: `${filled}%` } : undefined}
      />
    </div>
  );
}
