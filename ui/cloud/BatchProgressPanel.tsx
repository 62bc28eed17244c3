import { cn } from '../components/cn';

export interface BatchProgressPanelProps {
  progress: number;
  status: string;
  currentFile?: string;
  currentChunk?: number;
  totalChunks?: number;
}

// The progress of a batch run: a bar, the status, the script in work with
// its chunk, and the percentage.
export function BatchProgressPanel({ progress, status, currentFile, currentChunk, totalChunks }: BatchProgressPanelProps) {
  const filled = Math.max(0, Math.min(progress, 100));
  const hasChunk = currentChunk !== undefined && totalChunks !== undefined;
  return (
    <div className="flex flex-col gap-3 rounded-2xl border border-border bg-progress-surface p-5">
      <div
        role="progressbar"
        aria-label="Progresso da geração"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(filled)}
        className="h-3 overflow-hidden rounded-full bg-progress-track"
      >
        <div
          className={cn('h-full rounded-full bg-progress-fill transition-[width] duration-500 ease-out', progress > 0 && 'motion-safe:animate-pulse')}
          style={{ width: `${filled}%` }}
        />
      </div>
      <p role="status" className="text-center text-sm font-medium text-text">
        {status}
      </p>
      {currentFile !== undefined && currentFile !== '' && (
        <p className="truncate text-center text-xs text-text-muted" title={currentFile}>
          {currentFile}
          {hasChunk && ` (Chunk ${currentChunk}/${totalChunks})`}
        </p>
      )}
      <p className="text-center text-2xl font-bold text-primary tabular-nums">{`${Math.round(progress)}%`}</p>
    </div>
  );
}
