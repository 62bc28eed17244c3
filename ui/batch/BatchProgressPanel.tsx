import { cn } from '../components/cn';
import { OutsideName } from '../components/OutsideName';
import { ProgressBar } from '../components/ProgressBar';
import { plainName } from '../lib/plainName';

export interface BatchProgressPanelProps {
  progress: number;
  status: string;
  currentFile?: string;
  currentChunk?: number;
  totalChunks?: number;
}

// The progress of a batch run: a bar, the status, the script in work with
// its chunk, and the percentage.
export function BatchProgressPanel({
  progress,
  status,
  currentFile,
  currentChunk,
  totalChunks,
}: BatchProgressPanelProps) {
  const hasChunk = currentChunk !== undefined && totalChunks !== undefined;
  return (
    <div className="flex flex-col gap-3 rounded-2xl border border-border bg-progress-surface p-5">
      <ProgressBar
        label="Progresso da geração"
        percent={progress}
        className="h-3"
        fillClassName={cn('transition-[width] duration-500 ease-out', progress > 0 && 'motion-safe:animate-pulse')}
      />
      <p role="status" className="text-center text-sm font-medium text-text">
        {status}
      </p>
      {currentFile !== undefined && currentFile !== '' && (
        <p className="truncate text-center text-xs text-text-muted" title={plainName(currentFile)}>
          <OutsideName>{currentFile}</OutsideName>
          {hasChunk && ` (Chunk ${currentChunk}/${totalChunks})`}
        </p>
      )}
      <p className="text-center text-2xl font-bold text-primary tabular-nums">{`${Math.round(progress)}%`}</p>
    </div>
  );
}
