import { Archive, Download, Pause, Play, RotateCw } from 'lucide-react';
import { useState } from 'react';

import { cn } from '../components/cn';
import { errorTone } from '../components/errorTone';
import { OutsideName, OutsideText } from '../components/OutsideName';
import { errorText } from '../lib/errorText';
import { plainName } from '../lib/plainName';
import { formatPlaybackTime } from '../audio/player/playbackTime';
import { saveBlob } from '../lib/saveFile';
import { AudioSpectrum } from '../audio/player/AudioSpectrum';
import { BatchPageSection } from './BatchPageSection';
import { BATCH_ZIP_NAME, extensionOf, isMp3Name, zipResults, type BatchResult } from './batchResults';
import { Button } from '../components/Button';
import { PlayerControls } from '../audio/player/PlayerControls';
import { RecoverableSegments } from '../audio/player/RecoverableSegments';
import { IDLE_SPECTRUM_BARS } from '../audio/player/useSpectrumAnalyser';
import { segmentKey, type BatchPlayer } from './useBatchPlayer';
import type { RegeneratingMark } from './useBatchRun';

export interface BatchResultsSectionProps {
  results: readonly BatchResult[];
  busy: boolean;
  notice: string;
  regenerating: RegeneratingMark | null;
  player: BatchPlayer;
  onResume: (position: number) => void;
  onRegenerate: (position: number, index: number) => void;
}

// The batch page's last section: one card per result, with the shared
// player's controls, the download, the resume offer and the segments.
export function BatchResultsSection({
  results,
  busy,
  notice,
  regenerating,
  player,
  onResume,
  onRegenerate,
}: BatchResultsSectionProps) {
  const [saveError, setSaveError] = useState('');

  const save = async (blob: Blob, name: string, type: 'wav' | 'mp3' | 'zip') => {
    setSaveError('');
    try {
      await saveBlob(blob, name, type);
    } catch (error) {
      console.error('Falha ao salvar audio:', error);
      setSaveError(errorText(error, 'Erro ao salvar audio.'));
    }
  };
  const saveZip = async () => {
    try {
      await save(await zipResults(results), BATCH_ZIP_NAME, 'zip');
    } catch (error) {
      setSaveError(errorText(error, 'Erro ao salvar audio.'));
    }
  };

  return (
    <BatchPageSection
      title="Audios gerados"
      description="Player com linha do tempo, volume, espectro e downloads por arquivo."
    >
      <div className="flex flex-wrap items-center justify-end gap-2">
        <Button
          type="button"
          variant="outline"
          size="sm"
          title="Baixar todos os audios em ZIP"
          onClick={() => void saveZip()}
          className="gap-2"
        >
          <Archive className="size-4" aria-hidden="true" />
          Baixar ZIP
        </Button>
      </div>
      {notice && (
        <p role="status" className="rounded-xl border border-primary/50 bg-primary/10 px-4 py-2 text-sm text-text">
          {notice}
        </p>
      )}
      {saveError && (
        <p role="alert" className={cn('rounded-xl border px-4 py-2 text-sm text-text', errorTone)}>
          {saveError}
        </p>
      )}
      <ul className="flex flex-col gap-4">
        {results.map((result, position) => (
          <ResultCard
            key={position}
            result={result}
            position={position}
            busy={busy}
            regenerating={regenerating}
            player={player}
            onSave={() => void save(result.audioBlob, result.fileName, isMp3Name(result.fileName) ? 'mp3' : 'wav')}
            onResume={() => onResume(position)}
            onRegenerate={(index) => onRegenerate(position, index)}
          />
        ))}
      </ul>
    </BatchPageSection>
  );
}

interface ResultCardProps {
  result: BatchResult;
  position: number;
  busy: boolean;
  regenerating: RegeneratingMark | null;
  player: BatchPlayer;
  onSave: () => void;
  onResume: () => void;
  onRegenerate: (index: number) => void;
}

function ResultCard({ result, position, busy, regenerating, player, onSave, onResume, onRegenerate }: ResultCardProps) {
  const playable = Boolean(player.urls[position]);
  const isActive = player.active === position;
  const isPlaying = player.playing === position;
  const known = player.durations[position];
  const duration = known ?? result.duration;
  const time = isActive ? player.currentTime : 0;
  const extension = extensionOf(result.fileName).toUpperCase();
  const recovery = result.recovery;
  const count = `${result.segments.length}${recovery ? ` de ${recovery.chunkPlan.length}` : ''} etapa(s)`;
  const status = isPlaying
    ? 'Reproduzindo'
    : isActive
      ? 'Pausado'
      : playable
        ? 'Pronto para ouvir'
        : 'Audio indisponivel';

  return (
    <li
      aria-label={plainName(result.fileName)}
      className="flex flex-col gap-4 rounded-2xl border border-border bg-background/60 p-4"
    >
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <p className="line-clamp-2 font-semibold break-words text-text">
            <OutsideName>{result.fileName}</OutsideName>
          </p>
          <p className="mt-1 text-xs text-text-muted">{`Voz ${result.voice} - ${extension} - ${formatPlaybackTime(duration)} - ${count}`}</p>
        </div>
        <Button
          type="button"
          variant="ghost"
          size="icon"
          title={playable ? 'Ouvir' : 'Audio indisponivel'}
          aria-label={isPlaying ? 'Pausar' : 'Ouvir'}
          onClick={() => player.togglePlay(position)}
        >
          {isPlaying ? <Pause className="size-5" aria-hidden="true" /> : <Play className="size-5" aria-hidden="true" />}
        </Button>
        <Button
          type="button"
          variant="ghost"
          size="sm"
          title={`Baixar ${extension}`}
          onClick={onSave}
          className="gap-1.5"
        >
          <Download className="size-4" aria-hidden="true" />
          {extension}
        </Button>
      </div>

      {recovery && (
        <div
          role="alert"
          className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-primary/50 bg-primary/10 px-4 py-3 text-sm text-text"
        >
          <div className="min-w-0 flex-1">
            <p>
              <strong>{`Geração interrompida na etapa ${recovery.failedChunkIndex + 1} de ${recovery.chunkPlan.length}.`}</strong>
              {' O áudio parcial foi salvo; as etapas concluídas não serão refeitas.'}
            </p>
            {recovery.errorMessage && (
              <p className="mt-1 text-xs break-words text-text-muted">
                <OutsideText>{recovery.errorMessage}</OutsideText>
              </p>
            )}
          </div>
          <Button type="button" variant="outline" size="sm" disabled={busy} onClick={onResume} className="gap-1.5">
            <RotateCw className="size-4" aria-hidden="true" />
            {`Retomar da etapa ${recovery.failedChunkIndex + 1}`}
          </Button>
        </div>
      )}

      <AudioSpectrum
        bars={isActive ? player.bars : IDLE_SPECTRUM_BARS}
        isPlaying={isPlaying}
        isActive={isActive}
        status={status}
        detail={recovery ? 'Áudio parcial salvo; retome a etapa pendente' : 'Download individual ou ZIP'}
      />

      <PlayerControls
        currentTime={time}
        duration={duration}
        playable={playable}
        positionLabel="Posicao do audio"
        volume={player.volume}
        onSeek={(seconds) => player.seek(position, seconds)}
        onToggleMute={player.toggleMute}
        onVolumeChange={player.setVolume}
      />

      <RecoverableSegments
        segments={result.segments}
        hint="Ouça uma etapa e recrie somente a que apresentar defeito."
        listLabel={`Etapas de ${result.fileName}`}
        busy={busy}
        isPreviewing={(index) => player.playingSegment === segmentKey(position, index)}
        isRecreating={(index) => regenerating?.result === position && regenerating.segment === index}
        onTogglePreview={(index) => player.toggleSegment(position, index)}
        onRecreate={onRegenerate}
      />
    </li>
  );
}
