import { ArrowLeft, Info, Music, Play, Settings, X } from 'lucide-react';
import { useState } from 'react';

import { cn } from '../components/cn';
import { LiquidMetalButton } from '../components/LiquidMetalButton';
import { ThemeToggleButton } from '../components/ThemeToggle';
import { BatchDirectionSection } from './BatchDirectionSection';
import { BatchPageSection } from './BatchPageSection';
import { BatchProgressPanel } from './BatchProgressPanel';
import { BatchResultsSection } from './BatchResultsSection';
import { BATCH_STATUS, type BatchFormat } from './batchResults';
import { BatchScriptSection } from './BatchScriptSection';
import { BatchVoiceSection } from './BatchVoiceSection';
import { Button } from '../components/Button';
import type { ScriptFile } from './scriptFiles';
import { useBatchDirection } from './useBatchDirection';
import { useBatchPlayer } from './useBatchPlayer';
import { useBatchRun } from './useBatchRun';
import { useVoicePreview } from './useVoicePreview';
import { useVoiceSelection } from './useVoiceSelection';

export interface GeminiBatchPageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

const FORMATS: readonly BatchFormat[] = ['wav', 'mp3'];

function FormatChooser({ format, onChange }: { format: BatchFormat; onChange: (format: BatchFormat) => void }) {
  return (
    <div role="group" aria-label="Formato" className="inline-flex items-center gap-2 text-sm">
      <Music className="size-4 text-text-muted" aria-hidden="true" />
      <span className="font-semibold text-text">Formato</span>
      {FORMATS.map((entry) => (
        <button
          key={entry}
          type="button"
          aria-pressed={entry === format}
          onClick={() => onChange(entry)}
          className={cn(
            'rounded-full border px-3 py-1 text-xs font-bold transition-colors',
            entry === format
              ? 'border-primary bg-primary text-on-primary'
              : 'border-border hover:border-primary hover:text-primary',
          )}
        >
          {entry.toUpperCase()}
        </button>
      ))}
    </div>
  );
}

function MissingKeysNotice() {
  return (
    <div role="note" className="flex gap-3 rounded-2xl border border-info/50 bg-info/10 px-5 py-4 text-sm text-text">
      <Info className="mt-0.5 size-5 shrink-0 text-info" aria-hidden="true" />
      <div>
        <p className="font-bold">Configuração necessária</p>
        <p className="mt-1 leading-relaxed">
          Você precisa configurar pelo menos uma chave Gemini para usar esta ferramenta. Use o botão{' '}
          <strong>Configurar APIs</strong> acima para acessar a página de configuração. Para processar múltiplos
          arquivos com estabilidade, priorize uma <strong>API paga</strong>, pois o limite gratuito pode não dar conta.
          O app usa<strong> Gemini 3.1 Flash TTS</strong> para garantir a experiência de voz atual. Chaves do mesmo
          projeto Google compartilham a mesma cota; o rodízio só aumenta folga quando as chaves pertencem a projetos com
          cotas separadas.
        </p>
      </div>
    </div>
  );
}

// The batch page: whole scripts to audio files with one voice and one
// optional direction, one script after another.
export default function GeminiBatchPage({ onBack, onOpenApiConfig }: GeminiBatchPageProps) {
  const selection = useVoiceSelection();
  const preview = useVoicePreview();
  const direction = useBatchDirection();
  const [files, setFiles] = useState<ScriptFile[]>([]);
  const [format, setFormat] = useState<BatchFormat>('wav');
  const run = useBatchRun();
  const player = useBatchPlayer(run.results, run.setStatus);
  const canStart = !run.busy && files.length > 0 && run.keys.length > 0;

  const start = () => void run.start({ files, voice: selection.currentVoice, format, direction: direction.direction });

  return (
    <div className="relative min-h-screen bg-background font-sans text-text">
      <div
        aria-hidden="true"
        className="pointer-events-none absolute inset-0 bg-[radial-gradient(circle_at_top_left,rgba(217,119,87,0.12),transparent_45%),radial-gradient(circle_at_bottom_right,rgba(106,155,204,0.10),transparent_40%)] dark:bg-[radial-gradient(circle_at_top_left,rgba(217,119,87,0.18),transparent_45%),radial-gradient(circle_at_bottom_right,rgba(106,155,204,0.14),transparent_40%)]"
      />
      <header className="relative flex flex-wrap items-center justify-between gap-3 border-b border-border px-6 py-4 dark:border-white/10">
        <h1 className="text-xl font-bold tracking-tight text-primary">GeminiTTS</h1>
        <div className="flex flex-wrap items-center gap-2">
          <Button type="button" variant="ghost" size="sm" onClick={onBack} className="gap-2">
            <ArrowLeft className="size-4" aria-hidden="true" />
            Voltar ao menu
          </Button>
          <LiquidMetalButton
            type="button"
            onClick={onOpenApiConfig}
            icon={<Settings className="size-4" aria-hidden="true" />}
            contentClassName="px-4 py-2 text-xs"
          >
            Configurar APIs
          </LiquidMetalButton>
          <ThemeToggleButton />
        </div>
      </header>
      <main className="relative mx-auto flex w-full max-w-6xl flex-col gap-5 px-6 py-6">
        {run.keys.length === 0 && <MissingKeysNotice />}
        <BatchVoiceSection selection={selection} preview={preview}>
          <FormatChooser format={format} onChange={setFormat} />
        </BatchVoiceSection>
        <BatchDirectionSection {...direction} />
        <BatchScriptSection
          files={files}
          onFilesChange={setFiles}
          onRemoveFile={(index) => setFiles((current) => current.filter((_, at) => at !== index))}
        />
        <BatchPageSection title="🚀 Iniciar Processo">
          <div className="flex flex-wrap items-center gap-3">
            <LiquidMetalButton
              type="button"
              disabled={!canStart}
              onClick={start}
              className="min-w-64 flex-1"
              icon={<Play className="size-5" aria-hidden="true" />}
              contentClassName="justify-center px-6 py-3 text-base"
            >
              {run.busy ? 'Gerando...' : 'Iniciar Geração'}
            </LiquidMetalButton>
            {run.busy && (
              <Button type="button" variant="outline" onClick={run.stop} className="gap-2">
                <X className="size-4" aria-hidden="true" />
                Parar
              </Button>
            )}
            {/* read as one image named by its notice, not as the pill's words */}
            <span
              title="Billing/pagamento e limites sao aplicados ao projeto Google Cloud, nao a cada API key. Varias chaves do mesmo projeto compartilham a mesma cota."
              role="img"
              aria-label="Aviso: billing e limites sao por projeto Google Cloud, nao por API key."
              className="inline-flex items-center gap-1.5 rounded-full border border-border px-3 py-1.5 text-xs font-semibold text-text-muted"
            >
              <span aria-hidden="true">⚠️</span>
              <span aria-hidden="true">Cotas por projeto, nao por chave.</span>
            </span>
          </div>
          {/* also after a run that failed before any progress: its error would be shown nowhere */}
          {(run.busy || run.progress > 0 || run.status !== BATCH_STATUS.WAITING) && (
            <BatchProgressPanel
              progress={run.progress}
              status={run.status}
              currentFile={run.currentFile}
              currentChunk={run.currentChunk}
              totalChunks={run.totalChunks}
            />
          )}
        </BatchPageSection>
        {run.results.length > 0 && (
          <BatchResultsSection
            results={run.results}
            busy={run.busy}
            notice={run.notice}
            regenerating={run.regenerating}
            player={player}
            onResume={(position) => void run.resume(position)}
            onRegenerate={(position, index) => void run.regenerate(position, index)}
          />
        )}
      </main>
    </div>
  );
}
