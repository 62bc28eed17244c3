import { LoaderCircle, Play, Rocket, Volume2, WifiOff, X } from 'lucide-react';

import { LiquidMetalButton } from '../components/LiquidMetalButton';
import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import { useLocalShell } from '../models/localShell';
import type { AudioFormat } from './audioDownload';
import { KeptAudioPlayer } from './KeptAudioPlayer';
import { NarrationReview } from './NarrationReview';
import type { NarrationSession } from './narrationSession';
import type { KeptAudio } from './useKeptAudio';
import type { ModelProfiles } from '../models/useModelProfiles';

export interface GenerationPanelProps {
  isCancelling: boolean;
  isPreparing: boolean;
  isGenerating: boolean;
  generationLabel: string;
  audioUrl: string | null;
  narrationSession: NarrationSession | null;
  regeneratingSegmentIndex: number | null;
  narrationMessage: string | null;
  keptAudio: KeptAudio;
  onGenerate: () => void;
  onCancel: () => void;
  onRecreateSegment: (index: number, text: string) => void;
  onDownload: (format: AudioFormat) => void;
}

const icon = 'size-4 shrink-0';

function mainButtonContent(isGenerating: boolean, { model, selectedModelMissing }: ModelProfiles) {
  if (isGenerating)
    return [<LoaderCircle key="icon" className={`${icon} animate-spin`} aria-hidden="true" />, 'Gerando Áudio…'];
  if (model.loading)
    return [<LoaderCircle key="icon" className={`${icon} animate-spin`} aria-hidden="true" />, 'Carregando Modelo…'];
  if (selectedModelMissing) return [<WifiOff key="icon" className={icon} aria-hidden="true" />, 'Modelo ausente'];
  return [<Play key="icon" className={icon} aria-hidden="true" />, 'Iniciar Geração'];
}

const secondaryButton =
  'inline-flex items-center justify-center gap-2 rounded-[0.75rem] border border-border bg-background px-5 py-3 text-sm font-semibold text-text transition-colors hover:border-primary hover:text-primary disabled:cursor-not-allowed disabled:opacity-70 disabled:hover:border-border disabled:hover:text-text';

// The end of the text-to-speech and clone tabs: start and stop, the time,
// and the result with its downloads and the narration's segments. It only
// shows the page's state and passes the presses on.
export function GenerationPanel(props: GenerationPanelProps) {
  const { backendOnline, models, switching } = useLocalShell();
  const busy = props.isPreparing || props.isGenerating || props.regeneratingSegmentIndex !== null;
  const blocked = busy || switching.isModelSwitching || models.model.loading || backendOnline === false;
  const [buttonIcon, buttonText] = mainButtonContent(props.isGenerating, models);
  const audioGone = props.audioUrl !== null && props.keptAudio.isGone(props.audioUrl);
  return (
    <section
      aria-label="Iniciar Processo"
      className="flex flex-col gap-4 rounded-2xl border border-border bg-surface p-5 shadow-sm"
    >
      <h2 className="flex items-center gap-2 text-lg font-semibold">
        <Rocket className="size-5 text-primary" aria-hidden="true" />
        Iniciar Processo
      </h2>
      <div className="flex flex-col gap-3 sm:flex-row">
        <LiquidMetalButton className="w-full flex-1" disabled={blocked} onClick={props.onGenerate} icon={buttonIcon}>
          {buttonText}
        </LiquidMetalButton>
        {busy ? (
          <button type="button" className={secondaryButton} disabled={props.isCancelling} onClick={props.onCancel}>
            {props.isCancelling ? (
              <LoaderCircle className={`${icon} animate-spin`} aria-hidden="true" />
            ) : (
              <X className={icon} aria-hidden="true" />
            )}
            {props.isCancelling ? 'Cancelando…' : 'Parar'}
          </button>
        ) : null}
      </div>
      <p aria-live="polite" className="text-right text-xs font-semibold text-text-muted tabular-nums">
        {props.generationLabel}
      </p>
      {props.isPreparing ? (
        <p className="text-center text-sm text-text-muted">Preparando geracao e carregando modelo, aguarde...</p>
      ) : null}
      {/* Without a narration on screen its status would have nowhere to show. */}
      {props.narrationMessage && !(props.audioUrl && props.narrationSession) ? (
        <p aria-live="polite" className="text-center text-sm text-text-muted">
          {props.narrationMessage}
        </p>
      ) : null}
      {props.audioUrl ? (
        <LiquidMetalFrame contentClassName="flex flex-col gap-4 p-5">
          <h3 className="flex items-center gap-2 text-base font-semibold">
            <Volume2 className="size-5 text-primary" aria-hidden="true" />
            Áudio Gerado!
          </h3>
          <KeptAudioPlayer src={props.audioUrl} kept={props.keptAudio} className="w-full" />
          <div className="flex flex-wrap gap-3">
            <button
              type="button"
              className={secondaryButton}
              disabled={audioGone}
              onClick={() => props.onDownload('wav')}
            >
              ⬇ Baixar WAV
            </button>
            <button
              type="button"
              className={secondaryButton}
              disabled={audioGone}
              onClick={() => props.onDownload('mp3')}
            >
              ⬇ Baixar MP3
            </button>
          </div>
          {props.narrationSession ? (
            <NarrationReview
              narration={props.narrationSession}
              narrationMessage={props.narrationMessage}
              regeneratingSegmentIndex={props.regeneratingSegmentIndex}
              busy={busy}
              blocked={blocked}
              keptAudio={props.keptAudio}
              audioGone={audioGone}
              onRecreateSegment={props.onRecreateSegment}
            />
          ) : null}
        </LiquidMetalFrame>
      ) : null}
    </section>
  );
}
