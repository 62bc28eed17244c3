import { Music } from 'lucide-react';
import type { ReactNode } from 'react';

import { cn } from '../components/cn';
import { voiceFilters } from './batchVoices';
import { BatchPageSection } from './BatchPageSection';
import type { VoicePreview } from './useVoicePreview';
import type { VoiceSelection } from './useVoiceSelection';
import { VoiceGrid } from './VoiceGrid';

export interface BatchVoiceSectionProps {
  selection: VoiceSelection;
  preview: VoicePreview;
  // the page's format chooser, at the end of the filter row
  children?: ReactNode;
}

// The batch page's first section: the filters, the speech model's chip and
// the voice grid.
export function BatchVoiceSection({ selection, preview, children }: BatchVoiceSectionProps) {
  return (
    <BatchPageSection title="🎤 Escolha sua Voz" description="Selecione a voz e o formato do áudio">
      <div className="flex flex-wrap items-center gap-3">
        <div className="flex flex-wrap gap-2">
          {voiceFilters.map((filter) => {
            const active = filter.value === selection.selectedFilter;
            return (
              <button
                key={filter.value}
                type="button"
                aria-pressed={active}
                onClick={() => selection.setSelectedFilter(filter.value)}
                className={cn(
                  'rounded-full border px-4 py-1.5 text-sm font-semibold transition-colors',
                  active
                    ? 'border-primary bg-primary text-on-primary'
                    : 'border-border hover:border-primary hover:text-primary',
                )}
              >
                {filter.label}
              </button>
            );
          })}
        </div>
        <span className="inline-flex items-center gap-1.5 rounded-full border border-border px-3 py-1.5 text-xs font-semibold text-text-muted">
          <Music className="size-3.5" aria-hidden="true" />
          Gemini 3.1 Flash TTS
        </span>
        {children}
      </div>
      <VoiceGrid
        voices={selection.getFilteredVoices()}
        selectedVoice={selection.currentVoice}
        favoriteVoices={selection.favoriteVoices}
        playingVoice={preview.playingVoice}
        onSelectVoice={selection.setCurrentVoice}
        onToggleFavorite={selection.toggleFavorite}
        onPlayPreview={preview.playPreview}
      />
    </BatchPageSection>
  );
}
