import { FlaskConical, LoaderCircle, Save, Square } from 'lucide-react';
import { useId } from 'react';

import { secondaryButton } from '../../components/buttonStyles';
import { cn } from '../../components/cn';
import { errorTone } from '../../components/errorTone';
import { LiquidMetalButton } from '../../components/LiquidMetalButton';
import { LiquidMetalFrame } from '../../components/LiquidMetalFrame';
import type { AudioFormat } from '../audioDownload';
import { KeptAudioPlayer } from '../KeptAudioPlayer';
import type { KeptAudio } from '../useKeptAudio';
import type { CloneSavingState } from './cloneSaving';
import { ReferenceAudioField, type TranscriptionControls } from './ReferenceAudioField';

export const TEMPLATE_TRANSCRIPTION_HELP = 'Opcional: preenche automaticamente a transcricao salva neste template.';

// What the clone-saving flow gives the panel: its state, the test's timer
// text and the presses.
export interface CloneSavingControls extends CloneSavingState {
  generationLabel: string;
  onReferenceAudioChange: (file: File | null) => void;
  onReferenceTextChange: (text: string) => void;
  onNameChange: (name: string) => void;
  onDescriptionChange: (description: string) => void;
  onTestTextChange: (text: string) => void;
  onTest: () => void;
  onCancelTest: () => void;
  onDownloadAudio: (format: AudioFormat) => void;
  onSave: () => void;
}

// The reference's transcription is the clone tab's, on this tab's target.
export interface SaveClonePanelProps extends CloneSavingControls, TranscriptionControls {
  // the tip about the reference's length
  tooltipText: string;
  keptAudio: KeptAudio;
}

const input =
  'w-full rounded-xl border border-border bg-background px-3 py-2 text-sm text-text placeholder:text-text-muted focus:border-primary focus:outline-none';
const fieldLabel = 'text-sm font-semibold';

function TestBox(props: SaveClonePanelProps) {
  const id = useId();
  const busy = props.isPreparingTest || props.isTesting;
  return (
    <div className="flex flex-col gap-3 rounded-xl border border-border/70 bg-background p-4 dark:border-white/10">
      <label htmlFor={`${id}-text`} className={fieldLabel}>
        Testar com texto
      </label>
      <textarea
        id={`${id}-text`}
        value={props.testText}
        onChange={(event) => props.onTestTextChange(event.target.value)}
        rows={3}
        placeholder="Digite um trecho para ouvir como a voz soará…"
        className={cn(input, 'resize-y leading-relaxed')}
      />
      {props.testError ? (
        <p role="alert" className={cn('rounded-xl border px-4 py-2.5 text-sm text-text', errorTone)}>
          {props.testError}
        </p>
      ) : null}
      {props.testAudioUrl ? (
        <div className="flex flex-col gap-3">
          <KeptAudioPlayer
            src={props.testAudioUrl}
            kept={props.keptAudio}
            className="w-full"
            aria-label="Prévia do teste"
          />
          <div className="flex flex-wrap gap-2">
            {(['wav', 'mp3'] as const).map((format) => (
              <button
                key={format}
                type="button"
                className={secondaryButton}
                disabled={props.keptAudio.isGone(props.testAudioUrl!)}
                onClick={() => props.onDownloadAudio(format)}
              >
                {`⬇ ${format.toUpperCase()}`}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <div className="flex flex-wrap items-center gap-3">
        <button
          type="button"
          className={secondaryButton}
          disabled={busy || !props.referenceAudio}
          onClick={props.onTest}
        >
          {props.isTesting ? (
            <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
          ) : (
            <FlaskConical className="size-4" aria-hidden="true" />
          )}
          {props.isTesting ? 'Gerando prévia…' : 'Testar Voz'}
        </button>
        {busy ? (
          <button type="button" className={secondaryButton} onClick={props.onCancelTest}>
            <Square className="size-4" aria-hidden="true" />
            Parar
          </button>
        ) : null}
        <span aria-live="polite" className="text-sm text-text-muted tabular-nums">
          {props.generationLabel}
        </span>
      </div>
    </div>
  );
}

export function SaveClonePanel(props: SaveClonePanelProps) {
  const id = useId();
  return (
    <LiquidMetalFrame borderWidth={2} contentClassName="p-5">
      <section aria-label="Salvar voz clonada" className="flex flex-col gap-5">
        <div className="flex flex-col gap-1">
          <h2 className="text-lg font-semibold">Salvar voz clonada</h2>
          <p className="text-sm text-text-muted">
            Envie um áudio de referência, dê um nome e uma descrição. O template fica salvo em{' '}
            <strong>Minhas Vozes</strong>.
          </p>
        </div>

        <ReferenceAudioField
          {...props}
          id="template-reference-audio"
          target="design"
          value={props.referenceAudio}
          onChange={props.onReferenceAudioChange}
          accent="primary"
          transcriptionHelp={TEMPLATE_TRANSCRIPTION_HELP}
          transcript={props.referenceText}
          onTranscriptChange={props.onReferenceTextChange}
        />

        <div className="grid gap-4 sm:grid-cols-2">
          <div className="flex flex-col gap-1.5">
            <label htmlFor={`${id}-name`} className={fieldLabel}>
              Nome do Template *
            </label>
            <input
              id={`${id}-name`}
              value={props.name}
              onChange={(event) => props.onNameChange(event.target.value)}
              placeholder="Ex: Narradora Suave"
              className={input}
            />
          </div>
          <div className="flex flex-col gap-1.5">
            <label htmlFor={`${id}-description`} className={fieldLabel}>
              Descrição (opcional)
            </label>
            <input
              id={`${id}-description`}
              value={props.description}
              onChange={(event) => props.onDescriptionChange(event.target.value)}
              placeholder="Ex: Voz feminina, calma, jovem"
              className={input}
            />
          </div>
        </div>

        {props.saveMessage ? (
          <p
            role="status"
            className="rounded-xl border border-border bg-surface-hover px-4 py-2.5 text-sm dark:bg-surface-hover/40"
          >
            {props.saveMessage}
          </p>
        ) : null}

        <TestBox {...props} />

        <LiquidMetalButton
          type="button"
          className="w-full"
          onClick={props.onSave}
          disabled={props.isSaving}
          icon={
            props.isSaving ? (
              <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
            ) : (
              <Save className="size-4" aria-hidden="true" />
            )
          }
        >
          {props.isSaving ? 'Salvando…' : '★ Salvar Template'}
        </LiquidMetalButton>

        <p className="text-xs leading-relaxed text-text-muted">
          <strong>Nota:</strong> o botao Play so aparece nos cards em <strong>Minhas Vozes</strong> quando um teste foi
          gerado <em>antes</em> de salvar. Templates salvos sem teste nao terao o botao de previa.
        </p>
      </section>
    </LiquidMetalFrame>
  );
}
