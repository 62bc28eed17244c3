import { Volume2, VolumeX } from 'lucide-react';

import { formatPlaybackTime } from './playbackTime';
import { Button } from '../../components/Button';

export interface PlayerControlsProps {
  // Seconds into this audio: 0 while another one is loaded.
  currentTime: number;
  // Seconds, or nothing while unknown.
  duration: number | undefined;
  playable: boolean;
  // The time line's accessible name, as each page words it.
  positionLabel: string;
  volume: number;
  onSeek: (seconds: number) => void;
  onToggleMute: () => void;
  onVolumeChange: (volume: number) => void;
}

const sliderClass = 'h-2 cursor-pointer accent-primary disabled:cursor-not-allowed disabled:opacity-50';

// The time line and the volume of one audio of a shared player.
export function PlayerControls({
  currentTime,
  duration,
  playable,
  positionLabel,
  volume,
  onSeek,
  onToggleMute,
  onVolumeChange,
}: PlayerControlsProps) {
  const known = duration !== undefined && Number.isFinite(duration);
  const end = known ? duration : 0;
  const muteLabel = volume > 0 ? 'Silenciar' : 'Ativar som';
  return (
    <>
      <div className="flex items-center gap-3 text-xs text-text-muted tabular-nums">
        <span>{formatPlaybackTime(currentTime)}</span>
        <input
          type="range"
          min={0}
          max={end}
          step={0.1}
          value={Math.min(currentTime, end)}
          aria-label={positionLabel}
          disabled={!playable || !(end > 0)}
          onChange={(event) => onSeek(Number(event.target.value))}
          className={`${sliderClass} flex-1`}
        />
        <span>{formatPlaybackTime(known ? duration : undefined)}</span>
      </div>
      <div className="flex items-center gap-3 text-xs text-text-muted tabular-nums">
        <Button
          type="button"
          size="icon"
          variant="ghost"
          className="size-8"
          title={muteLabel}
          aria-label={muteLabel}
          onClick={onToggleMute}
        >
          {volume > 0 ? (
            <Volume2 className="size-4" aria-hidden="true" />
          ) : (
            <VolumeX className="size-4" aria-hidden="true" />
          )}
        </Button>
        <input
          type="range"
          min={0}
          max={1}
          step={0.05}
          value={volume}
          aria-label="Volume do player"
          onChange={(event) => onVolumeChange(Number(event.target.value))}
          className={`${sliderClass} w-32`}
        />
        <span className="w-10 text-right">{`${Math.round(volume * 100)}%`}</span>
      </div>
    </>
  );
}
