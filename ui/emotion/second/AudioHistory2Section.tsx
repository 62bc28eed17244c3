import { Download, RefreshCw, RotateCcw, Trash2 } from 'lucide-react';

import { Button } from '../../components/Button';
import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import type { AudioFormat } from '../recordDownload';
import { SettledAudio } from '../SettledAudio';
import { holdsStoredAudio } from '../storedAudio';

export interface AudioHistory2Props {
  records: readonly CloudGenerationRecord[];
  storageNotice: string;
  generating: boolean;
  onDownload: (record: CloudGenerationRecord, format: AudioFormat) => void;
  onDelete: (record: CloudGenerationRecord) => void;
  onResume: (record: CloudGenerationRecord) => void;
  onRecreate: (record: CloudGenerationRecord, index: number) => void;
}

const dateFormat = new Intl.DateTimeFormat('pt-BR', { dateStyle: 'short', timeStyle: 'short' });

export function recordFacts(record: CloudGenerationRecord): string {
  const { createdAt, recovery, humanization } = record;
  const segments = Array.isArray(record.segments) && record.segments.length > 0 ? record.segments.length : 1;
  return [
    typeof createdAt === 'number' && createdAt > 0 ? dateFormat.format(createdAt) : 'Data indisponível',
    record.model,
    record.voice,
    `${segments}${recovery ? ` de ${recovery.segmentPlan.length}` : ''} etapa(s)`,
    record.directionPrompt !== '' ? 'direção aplicada' : 'direção padrão',
    humanization.enableHumanization ? `humanizado${humanization.enableCreativeAI ? ' com IA' : ''}` : 'sem humanização',
  ].join(' · ');
}

function RecordBlock({
  record,
  generating,
  onDownload,
  onDelete,
  onResume,
  onRecreate,
}: { record: CloudGenerationRecord } & Omit<AudioHistory2Props, 'records' | 'storageNotice'>) {
  const { recovery } = record;
  const segments = Array.isArray(record.segments) ? record.segments : [];
  const partial = recovery ? ' parcial' : '';
  // a restored record's players get their sources once its audio is in memory
  const copying = holdsStoredAudio(record);
  return (
    <li className="flex flex-col gap-3 rounded-2xl border border-border bg-background/60 p-4">
      <p className="line-clamp-2 text-sm text-text">{record.text}</p>
      <p className="text-xs text-text-muted">{recordFacts(record)}</p>
      <div className="flex flex-wrap items-center gap-2">
        {(['wav', 'mp3'] as const).map((format) => (
          <Button
            key={format}
            type="button"
            size="sm"
            variant="outline"
            disabled={!record.url}
            onClick={() => onDownload(record, format)}
          >
            <Download className="size-4" aria-hidden="true" />
            {`${format.toUpperCase()}${partial}`}
          </Button>
        ))}
        <Button
          type="button"
          size="icon"
          variant="ghost"
          disabled={generating}
          aria-label={`Excluir áudio de ${record.voice}`}
          title={`Excluir áudio de ${record.voice}`}
          onClick={() => onDelete(record)}
        >
          <Trash2 className="size-4" aria-hidden="true" />
        </Button>
      </div>
      {record.url ? (
        <SettledAudio
          controls
          preload="metadata"
          src={copying ? null : record.url}
          aria-label={`Ouvir áudio de ${record.voice}`}
          className="w-full"
        />
      ) : (
        <p role="status" className="text-xs text-text-muted">
          Este registro antigo não contém o arquivo de áudio. Os dados foram mantidos; gere uma nova versão ou exclua o
          registro.
        </p>
      )}
      {recovery && (
        <div
          role="alert"
          className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-amber-500/50 bg-amber-500/10 px-3 py-2 text-xs text-text"
        >
          <p>
            <strong>{`Geração interrompida na etapa ${recovery.failedSegmentIndex + 1} de ${recovery.segmentPlan.length}.`}</strong>
            {' O áudio parcial foi salvo; as etapas prontas não serão geradas outra vez.'}
          </p>
          <Button type="button" size="sm" variant="outline" disabled={generating} onClick={() => onResume(record)}>
            <RotateCcw className="size-4" aria-hidden="true" />
            {` Retomar da etapa ${recovery.failedSegmentIndex + 1}`}
          </Button>
        </div>
      )}
      {segments.length > 0 && (
        <div className="flex flex-col gap-2">
          <p className="text-xs font-semibold text-text">Recriar somente uma etapa</p>
          <ul className="flex flex-col gap-2">
            {segments.map((segment) => (
              <li key={segment.index} className="flex flex-col gap-2 rounded-xl border border-border px-3 py-2 text-xs">
                <div className="flex items-center gap-2">
                  <span className="min-w-0 flex-1 text-text-muted">
                    <strong className="text-text">{`Etapa ${segment.index + 1}`}</strong>
                    {` · ${segment.text.slice(0, 110)}`}
                  </span>
                  <Button
                    type="button"
                    size="sm"
                    variant="ghost"
                    disabled={generating}
                    onClick={() => onRecreate(record, segment.index)}
                  >
                    <RefreshCw className="size-4" aria-hidden="true" />
                    {' Recriar'}
                  </Button>
                </div>
                {segments.length > 1 && segment.url && (
                  <SettledAudio
                    controls
                    preload="none"
                    src={copying ? null : segment.url}
                    aria-label={`Ouvir etapa ${segment.index + 1}`}
                    className="h-8 w-full"
                  />
                )}
              </li>
            ))}
          </ul>
        </div>
      )}
    </li>
  );
}

// Every audio of the page, newest first, kept on the device until deleted.
export function AudioHistory2Section({ records, storageNotice, ...actions }: AudioHistory2Props) {
  return (
    <section
      aria-label="Áudios gerados"
      className="flex flex-col gap-4 rounded-2xl border border-border bg-surface p-5"
    >
      <div className="flex flex-col gap-1">
        <h2 className="text-lg font-bold text-text">Áudios gerados</h2>
        <p className="text-sm text-text-muted">
          Seu roteiro e os áudios ficam salvos neste dispositivo para continuar depois sem gerar novamente.
        </p>
      </div>
      {storageNotice && (
        <p role="alert" className="rounded-xl border border-red-500/50 bg-red-500/10 px-4 py-3 text-sm text-text">
          {storageNotice}
        </p>
      )}
      {records.length === 0 ? (
        <p className="rounded-2xl border border-dashed border-border px-4 py-8 text-center text-sm text-text-muted">
          O primeiro áudio aparecerá aqui após a geração.
        </p>
      ) : (
        <ul className="flex flex-col gap-4">
          {records.map((record) => (
            <RecordBlock key={record.id} record={record} {...actions} />
          ))}
        </ul>
      )}
    </section>
  );
}
