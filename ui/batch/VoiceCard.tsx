import { Pause, Play, Star } from 'lucide-react';

import { cn } from '../components/cn';
import { splitVoiceLabel } from './batchVoices';

export interface VoiceCardProps {
  name: string;
  label: string;
  isSelected: boolean;
  isFavorite: boolean;
  isPlaying: boolean;
  onSelect: () => void;
  onToggleFavorite: () => void;
  onPlayPreview: () => void;
}

const roundButton =
  'inline-flex size-9 items-center justify-center rounded-full border border-border bg-surface transition-colors hover:border-primary hover:text-primary focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary';

// One voice of the batch catalogue. The whole card selects the voice; its
// two round buttons sit above that and never select it.
export function VoiceCard({
  name,
  label,
  isSelected,
  isFavorite,
  isPlaying,
  onSelect,
  onToggleFavorite,
  onPlayPreview,
}: VoiceCardProps) {
  const { persona, description } = splitVoiceLabel(label);
  return (
    <div
      role="group"
      aria-label={label}
      className={cn(
        'relative rounded-2xl border-2 bg-surface transition-colors',
        isSelected ? 'border-primary' : 'border-border hover:border-primary/60',
      )}
    >
      {isSelected && (
        <span
          aria-hidden="true"
          className="pointer-events-none absolute -inset-1 rounded-[1.2rem] ring-4 ring-primary/30 motion-safe:animate-pulse"
        />
      )}
      <button
        type="button"
        aria-pressed={isSelected}
        onClick={onSelect}
        className="flex h-full w-full flex-col items-start gap-1 rounded-2xl p-4 text-left focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary"
      >
        {/* the title line leaves room for the round buttons */}
        <span className="flex min-h-9 items-center pr-20 text-base leading-tight font-semibold text-text">{`🎤 ${persona}`}</span>
        {description && <span className="text-sm leading-snug text-text-muted">{description}</span>}
        <span className="font-mono text-xs text-text-muted">{name}</span>
      </button>
      <div className="absolute top-4 right-4 flex gap-2">
        <button
          type="button"
          title={isPlaying ? 'Pausar prévia' : 'Ouvir prévia'}
          onClick={onPlayPreview}
          className={cn(roundButton, isPlaying && 'border-primary text-primary')}
        >
          {isPlaying ? <Pause className="size-4" aria-hidden="true" /> : <Play className="size-4" aria-hidden="true" />}
        </button>
        <button
          type="button"
          title={isFavorite ? 'Remover dos favoritos' : 'Adicionar aos favoritos'}
          aria-pressed={isFavorite}
          onClick={onToggleFavorite}
          className={cn(roundButton, isFavorite && 'border-primary text-primary')}
        >
          <Star className={cn('size-4', isFavorite && 'fill-current')} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
