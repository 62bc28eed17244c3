import type { BatchVoice } from './batchVoices';
import { VoiceCard } from './VoiceCard';

export interface VoiceGridProps {
  voices: readonly BatchVoice[];
  selectedVoice: string;
  favoriteVoices: readonly string[];
  playingVoice: string | null;
  onSelectVoice: (name: string) => void;
  onToggleFavorite: (name: string) => void;
  onPlayPreview: (name: string) => void;
}

export function VoiceGrid({
  voices,
  selectedVoice,
  favoriteVoices,
  playingVoice,
  onSelectVoice,
  onToggleFavorite,
  onPlayPreview,
}: VoiceGridProps) {
  if (voices.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 rounded-2xl border border-dashed border-border px-6 py-12 text-center">
        <span aria-hidden="true" className="text-5xl">
          🎤
        </span>
        <p className="text-lg font-semibold text-text">Nenhuma voz encontrada</p>
        <p className="text-sm text-text-muted">Tente ajustar os filtros para ver mais vozes</p>
      </div>
    );
  }
  return (
    <div className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
      {voices.map((voice) => (
        <VoiceCard
          key={voice.name}
          name={voice.name}
          label={voice.label}
          isSelected={voice.name === selectedVoice}
          isFavorite={favoriteVoices.includes(voice.name)}
          isPlaying={voice.name === playingVoice}
          onSelect={() => onSelectVoice(voice.name)}
          onToggleFavorite={() => onToggleFavorite(voice.name)}
          onPlayPreview={() => onPlayPreview(voice.name)}
        />
      ))}
    </div>
  );
}
