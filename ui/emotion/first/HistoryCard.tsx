import { Download, Pause, Play, RotateCcw, Trash2 } from 'lucide-react';

import { AudioSpectrum } from '../../audio/player/AudioSpectrum';
import { Button } from '../../components/Button';
import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { PlayerControls } from '../../audio/player/PlayerControls';
import { RecoverableSegments } from '../../audio/player/RecoverableSegments';
import { LiquidMetalFrame } from '../../components/LiquidMetalFrame';
import { Card, CardContent, CardDescription, CardHeader } from './Card';
import { IDLE_SPECTRUM_BARS } from '../../audio/player/useSpectrumAnalyser';
import type { HistoryPlayer } from './useHistoryPlayer';

export interface HistoryCardProps {
  history: readonly CloudGenerationRecord[];
  player: HistoryPlayer;
  jobRunning: boolean;
  recreating: { recordId: string; index: number } | null;
  onResume: (record: CloudGenerationRecord) => void;
  onRecreate: (record: CloudGenerationRecord, index: number) => void;
  onDownload: (record: CloudGenerationRecord, format: 'wav' | 'mp3') => void;
}

const yesNo = (value: boolean) => (value ? 'Sim' : 'Não');

// made once: a formatter made for each card costs more than the card
const dateFormat = new Intl.DateTimeFormat('pt-BR', { dateStyle: 'short', timeStyle: 'short' });

function detailsLine(record: CloudGenerationRecord): string {
  const date = record.createdAt > 0 ? dateFormat.format(record.createdAt) : 'Data indisponível';
  const segments = Array.isArray(record.segments) ? record.segments.length : 1;
  const planned = record.recovery ? ` de ${record.recovery.segmentPlan.length}` : '';
  return `${date} • Voz ${record.voice} • ${record.model} • Temp ${record.temperature.toFixed(1)} • ${segments}${planned} etapa(s)`;
}

function RecordCard({
  record,
  player,
  jobRunning,
  recreating,
  onResume,
  onRecreate,
  onDownload,
}: { record: CloudGenerationRecord } & Omit<HistoryCardProps, 'history'>) {
  const loaded = player.loadedId === record.id;
  const playing = player.playingId === record.id;
  const hasUrl = record.url !== '';
  const time = loaded ? player.currentTime : 0;
  const status = playing ? 'Reproduzindo' : loaded ? 'Pausado' : hasUrl ? 'Pronto para ouvir' : 'Áudio indisponível';
  const segments = Array.isArray(record.segments) ? record.segments : [];
  const { humanization, recovery } = record;
  return (
    <li
      className="flex flex-col gap-3 rounded-2xl border border-border bg-background/60 p-4"
      aria-label={`Áudio de ${record.voice}`}
    >
      <p className="line-clamp-2 text-sm text-text">{record.text}</p>
      <p className="text-xs text-text-muted">{detailsLine(record)}</p>
      <div className="flex flex-wrap items-center gap-2">
        <Button
          size="icon"
          variant="secondary"
          disabled={!hasUrl}
          title={hasUrl ? 'Ouvir' : 'Áudio indisponível'}
          aria-label={hasUrl ? `Ouvir áudio de ${record.voice}` : `Áudio indisponível de ${record.voice}`}
          onClick={() => player.togglePlay(record)}
        >
          {playing ? <Pause className="size-4" aria-hidden="true" /> : <Play className="size-4" aria-hidden="true" />}
        </Button>
        {(['wav', 'mp3'] as const).map((format) => (
          <Button
            key={format}
            size="sm"
            variant="outline"
            disabled={!hasUrl}
            title={`Baixar ${format.toUpperCase()}`}
            onClick={() => onDownload(record, format)}
          >
            <Download className="size-4" aria-hidden="true" />
            {format.toUpperCase()}
          </Button>
        ))}
        <Button
          size="icon"
          variant="ghost"
          title="Excluir áudio"
          aria-label={`Excluir áudio de ${record.voice}`}
          onClick={() => player.remove(record)}
        >
          <Trash2 className="size-4" aria-hidden="true" />
        </Button>
      </div>
      <AudioSpectrum
        bars={loaded ? player.bars : IDLE_SPECTRUM_BARS}
        isPlaying={playing}
        isActive={loaded}
        status={status}
        detail="Download WAV ou MP3"
      />
      {record.audioUnavailable && (
        <p role="status" className="text-xs text-text-muted">
          Este registro antigo não contém o arquivo de áudio. Você ainda pode gerar uma nova versão ou excluir o
          registro.
        </p>
      )}
      <PlayerControls
        currentTime={time}
        duration={player.durations[record.id]}
        playable={hasUrl}
        positionLabel="Posição do áudio"
        volume={player.volume}
        onSeek={(seconds) => player.seek(record, seconds)}
        onToggleMute={player.toggleMute}
        onVolumeChange={player.setVolume}
      />
      {recovery && (
        <div
          role="alert"
          className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-amber-500/50 bg-amber-500/10 px-3 py-2 text-xs text-text"
        >
          <p>
            <strong>{`Geração interrompida na etapa ${recovery.failedSegmentIndex + 1} de ${recovery.segmentPlan.length}.`}</strong>
            {' O áudio parcial e as etapas concluídas foram preservados.'}
          </p>
          <Button size="sm" variant="outline" disabled={jobRunning} onClick={() => onResume(record)}>
            <RotateCcw className="size-4" aria-hidden="true" />
            {`Retomar da etapa ${recovery.failedSegmentIndex + 1}`}
          </Button>
        </div>
      )}
      {segments.length > 0 ? (
        <RecoverableSegments
          segments={segments}
          hint="Ouça uma etapa e recrie somente a que precisar."
          busy={jobRunning}
          isPreviewing={(index) =>
            player.segmentPreview?.recordId === record.id && player.segmentPreview.index === index
          }
          isRecreating={(index) => recreating?.recordId === record.id && recreating.index === index}
          onTogglePreview={(index) => player.toggleSegmentPreview(record, index)}
          onRecreate={(index) => onRecreate(record, index)}
        />
      ) : (
        <p className="text-xs text-text-muted">
          Este áudio foi criado antes da recuperação por etapas. Gere uma nova versão para poder recriar trechos
          isolados.
        </p>
      )}
      <div className="flex flex-wrap gap-x-4 gap-y-1 text-[11px] text-text-muted">
        <span>{`Humanização: ${humanization.enableHumanization ? 'Ativa' : 'Off'}${humanization.enableCreativeAI ? ' · IA Criativa' : ''}`}</span>
        <span>{`Pausas/Hesitações: ${yesNo(humanization.addPauses)} / ${yesNo(humanization.addHesitations)}`}</span>
        <span>{`Conversacional: ${yesNo(humanization.addConversational)}`}</span>
      </div>
    </li>
  );
}

// The page's generated audios, newest first, with one shared player.
export function HistoryCard(props: HistoryCardProps) {
  const { history, ...rest } = props;
  return (
    <LiquidMetalFrame contentClassName="p-0">
      <Card className="border-0">
        <CardHeader>
          <h2 className="text-lg font-bold text-text">Áudios gerados</h2>
          <CardDescription>
            Player moderno com linha do tempo, volume, espectro dinâmico, ações rápidas e downloads.
          </CardDescription>
        </CardHeader>
        <CardContent>
          {history.length === 0 ? (
            <div
              id="audio-list"
              className="rounded-2xl border border-dashed border-border px-4 py-8 text-center text-sm text-text-muted"
            >
              Nenhum áudio gerado ainda. Os áudios com emoções aparecerão aqui.
            </div>
          ) : (
            <ul id="audio-list" className="flex flex-col gap-4">
              {history.map((record) => (
                <RecordCard key={record.id} record={record} {...rest} />
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
    </LiquidMetalFrame>
  );
}
