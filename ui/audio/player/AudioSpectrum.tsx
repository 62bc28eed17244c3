import type { ReactNode } from 'react';

import { cn } from '../../components/cn';
import { IDLE_SPECTRUM_BARS } from './useSpectrumAnalyser';

const BAR_COLOUR = '#D97757';

export interface AudioSpectrumProps {
  bars: readonly number[];
  isPlaying: boolean;
  isActive?: boolean;
  status: ReactNode;
  detail: ReactNode;
  className?: string;
}

const barHeight = (value: number) => Math.min(98, Math.max(12, Number.isFinite(value) ? value * 4 : 0));

// A mirrored bar display of the playing audio: the values, then the same
// values in reverse, each bar centred on the middle line.
export function AudioSpectrum({ bars, isPlaying, isActive = false, status, detail, className }: AudioSpectrumProps) {
  const values = bars.length > 0 ? bars : IDLE_SPECTRUM_BARS;
  const mirrored = [...values, ...[...values].reverse()];
  return (
    <div
      className={cn(
        'relative overflow-hidden rounded-2xl border border-border bg-progress-surface p-3 text-xs text-text-muted shadow-sm',
        className,
      )}
    >
      <div
        aria-hidden="true"
        className="pointer-events-none absolute inset-0 opacity-[0.07] dark:opacity-[0.09]"
        style={{
          backgroundImage:
            'linear-gradient(to right, currentColor 1px, transparent 1px), linear-gradient(to bottom, currentColor 1px, transparent 1px)',
          backgroundSize: '16px 16px',
        }}
      />
      <div className="relative flex items-center justify-between gap-3">
        <span className="flex min-w-0 items-center gap-2">
          <span
            data-spectrum-dot={isPlaying ? 'playing' : isActive ? 'active' : 'idle'}
            className={cn(
              'size-2 shrink-0 rounded-full transition-[background-color,box-shadow] duration-150',
              isPlaying
                ? 'bg-[#D97757] shadow-[0_0_10px_3px_rgba(217,119,87,0.75)]'
                : isActive
                  ? 'bg-text-muted shadow-[0_0_6px_1px_rgba(217,119,87,0.45)]'
                  : 'bg-text-muted/50',
            )}
          />
          <span className="truncate font-medium text-text">{status}</span>
        </span>
        <span className="truncate text-right">{detail}</span>
      </div>
      <div aria-hidden="true" className="relative mt-3 flex h-20 items-center justify-center gap-1">
        <span className="absolute inset-x-0 top-1/2 h-px bg-border" />
        {mirrored.map((value, index) => (
          <span
            key={index}
            data-spectrum-bar=""
            className="relative max-w-3 flex-1 rounded-full transition-[height,opacity] duration-150"
            style={{
              height: `${barHeight(value)}%`,
              backgroundColor: BAR_COLOUR,
              opacity: isPlaying ? 0.95 : 0.45,
              filter: isPlaying ? 'saturate(1.25)' : 'saturate(0.6)',
            }}
          />
        ))}
      </div>
    </div>
  );
}
