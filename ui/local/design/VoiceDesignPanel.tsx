import { LoaderCircle, RotateCcw, Save, Sparkles, Square } from 'lucide-react';
import { useId, type ReactNode } from 'react';

import { secondaryButton } from '../../components/buttonStyles';
import { cn } from '../../components/cn';
import { errorTone } from '../../components/errorTone';
import { LiquidMetalButton } from '../../components/LiquidMetalButton';
import { LiquidMetalFrame } from '../../components/LiquidMetalFrame';
import { OutsideName, OutsideText } from '../../components/OutsideName';
import type { UserPreset } from '../../lib/backendRecords';
import { getModelProfileLabel, MODEL_PROFILES, type ModelProfileId } from '../../lib/modelProfiles';
import { plainName } from '../../lib/plainName';
import { useLocalShell } from '../../models/localShell';
import { phraseSourceLabel } from './designPhrase';
import { KeptAudioPlayer } from '../KeptAudioPlayer';
import type { LanguageOption } from '../languages';
import type { KeptAudio } from '../useKeptAudio';
import {
  VOICE_DESIGN_ATTRIBUTES,
  type VoiceDesignAttribute,
  type VoiceDesignAttributes,
} from './voiceDesignAttributes';

export interface VoiceDesignPanelProps {
  name: string;
  language: string;
  languageSearch: string;
  attributes: VoiceDesignAttributes;
  visibleLanguageMatches: readonly LanguageOption[];
  languageOptions: readonly LanguageOption[];
  languageOption: LanguageOption | null;
  phrasePreview: string;
  phraseSource: string;
  isPreparing: boolean;
  isGenerating: boolean;
  error: string | null;
  saveMessage: string | null;
  audioUrl: string | null;
  keptAudio: KeptAudio;
  isSaving: boolean;
  presets: readonly UserPreset[];
  getGenerationLabel: () => string;
  onNameChange: (name: string) => void;
  onLanguageSearchChange: (search: string) => void;
  // a label comes with a language picked from the match buttons
  onLanguageChange: (language: string, label?: string) => void;
  onAttributeChange: (attribute: VoiceDesignAttribute, value: string) => void;
  onCreate: () => void;
  onCancel: () => void;
  onSave: () => void;
  onReopenPreset: (preset: UserPreset) => void;
}

const input =
  'w-full rounded-xl border border-border bg-background px-3 py-2 text-sm text-text placeholder:text-text-muted focus:border-primary focus:outline-none disabled:cursor-not-allowed disabled:opacity-70';
const fieldLabel = 'text-sm font-semibold';
const chip = 'inline-flex items-center gap-1 rounded-full border border-border px-2.5 py-0.5 text-xs font-semibold';

function Field({ label, htmlFor, children }: { label: string; htmlFor: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={htmlFor} className={fieldLabel}>
        {label}
      </label>
      {children}
    </div>
  );
}

function LanguageField(props: VoiceDesignPanelProps) {
  const id = useId();
  return (
    <fieldset className="flex flex-col gap-2">
      <legend className={cn(fieldLabel, 'mb-1.5')}>Idioma</legend>
      <input
        type="search"
        aria-label="Pesquisar idioma"
        value={props.languageSearch}
        onChange={(event) => props.onLanguageSearchChange(event.target.value)}
        placeholder="Pesquisar idioma por nome ou codigo"
        className={input}
      />
      {props.visibleLanguageMatches.length === 0 ? (
        <p className="text-sm text-text-muted">Nenhum idioma encontrado.</p>
      ) : (
        <div role="group" aria-label="Idiomas encontrados" className="flex max-h-36 flex-wrap gap-1.5 overflow-y-auto">
          {props.visibleLanguageMatches.map((option) => (
            <button
              key={option.value}
              type="button"
              aria-pressed={option.value === props.language}
              onClick={() => props.onLanguageChange(option.value, option.label)}
              className={cn(
                'rounded-full border px-3 py-1 text-xs font-semibold transition-colors',
                option.value === props.language
                  ? 'border-primary bg-primary text-on-primary'
                  : 'border-border text-text hover:border-primary hover:text-primary',
              )}
            >
              {option.label}
            </button>
          ))}
        </div>
      )}
      <select
        id={`${id}-list`}
        aria-label="Idioma da voz"
        value={props.language}
        onChange={(event) => props.onLanguageChange(event.target.value)}
        className={input}
      >
        {props.languageOption === null ? <option value={props.language}>{props.language}</option> : null}
        {props.languageOptions.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
      <p className="text-xs text-text-muted">
        {props.languageOptions.length} idiomas disponiveis. Pesquise por nome, codigo ou dialeto; os mais relevantes
        aparecem primeiro.
      </p>
    </fieldset>
  );
}

// The profile is the stored preference's and its state the models', both
// read from the local shell.
function ProfileBox({ busy }: { busy: boolean }) {
  const id = useId();
  const { preferences, models, switching } = useLocalShell();
  const selectedLabel = getModelProfileLabel(preferences.modelProfile);
  const active = models.selectedProfileIsActive;
  return (
    <div className="flex flex-col gap-2 rounded-xl border border-border/70 bg-background p-4 dark:border-white/10">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <Field label="Perfil" htmlFor={`${id}-profile`}>
          <select
            id={`${id}-profile`}
            value={preferences.modelProfile}
            disabled={switching.isModelSwitching || models.model.loading || busy}
            onChange={(event) => switching.chooseModelProfile(event.target.value as ModelProfileId)}
            className={input}
          >
            {MODEL_PROFILES.map((profile) => (
              <option key={profile.id} value={profile.id}>
                {getModelProfileLabel(profile.id)}
              </option>
            ))}
          </select>
        </Field>
        <span className={cn(chip, active ? 'border-success/50 text-success' : 'border-primary/50 text-primary')}>
          <span aria-hidden="true">{active ? '🟢' : '🔴'}</span>
          {active ? 'Ativo' : 'Não ativo'}
        </span>
      </div>
      <p className="text-sm text-text-muted">
        {active
          ? `Modelo ativo: ${models.activeBackendModelLabel || selectedLabel}.`
          : `Selecionado: ${selectedLabel}. Ativo agora: ${models.activeBackendModelLabel || 'nao informado'}.`}
      </p>
      <p className="text-xs text-text-muted">Alta qualidade tende a responder melhor aos atributos.</p>
      <p className="text-xs text-text-muted">
        Voice design tende a ficar melhor em ingles e chines. Em outros idiomas pode haver mais variacao.
      </p>
    </div>
  );
}

function CreatedVoices({ presets, onReopenPreset }: Pick<VoiceDesignPanelProps, 'presets' | 'onReopenPreset'>) {
  return (
    <section aria-label="Vozes criadas" className="flex flex-col gap-3">
      <div>
        <h3 className="text-base font-semibold">Vozes criadas</h3>
        <p className="text-sm text-text-muted">Reabra um template para ajustar idioma, atributos e perfil.</p>
      </div>
      <ul className="grid gap-2 sm:grid-cols-2">
        {presets.map((preset) => (
          <li
            key={preset.name}
            className="flex items-center justify-between gap-3 rounded-xl border border-border px-4 py-3"
          >
            <div className="min-w-0">
              <h4 className="truncate text-sm font-semibold">
                <OutsideName>{preset.name}</OutsideName>
              </h4>
              <p className="truncate text-xs text-text-muted">
                <OutsideText>{preset.description || preset.voice_design?.language_label || 'Voice design'}</OutsideText>
              </p>
            </div>
            <button
              type="button"
              onClick={() => onReopenPreset(preset)}
              aria-label={`Reabrir ${plainName(preset.name)}`}
              className={cn(secondaryButton, 'px-3 py-1.5 text-xs')}
            >
              <RotateCcw className="size-3.5" aria-hidden="true" />
              Reabrir
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function VoiceDesignPanel(props: VoiceDesignPanelProps) {
  const id = useId();
  const busy = props.isPreparing || props.isGenerating;
  return (
    <LiquidMetalFrame borderWidth={2} contentClassName="p-5">
      <section aria-label="Criar voz por descrição" className="flex flex-col gap-5">
        <div className="flex flex-col gap-1">
          <h2 className="text-lg font-semibold">Criar voz por descrição</h2>
          <p className="text-sm text-text-muted">
            Gere um unico audio-base com voice design e salve o resultado em <strong>Minhas Vozes</strong>.
          </p>
        </div>

        <Field label="Nome da voz" htmlFor={`${id}-name`}>
          <input
            id={`${id}-name`}
            value={props.name}
            onChange={(event) => props.onNameChange(event.target.value)}
            placeholder="Ex: Aurora Ads"
            className={input}
          />
        </Field>

        <LanguageField {...props} />

        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {VOICE_DESIGN_ATTRIBUTES.map((definition) => (
            <Field key={definition.attribute} label={definition.label} htmlFor={`${id}-${definition.attribute}`}>
              <select
                id={`${id}-${definition.attribute}`}
                value={props.attributes[definition.attribute]}
                onChange={(event) => props.onAttributeChange(definition.attribute, event.target.value)}
                className={input}
              >
                {definition.options.map((option) => (
                  <option key={option.value} value={option.value}>
                    {option.label}
                  </option>
                ))}
              </select>
            </Field>
          ))}
        </div>

        <div className="flex flex-col gap-1.5">
          <Field label="Frase-base" htmlFor={`${id}-phrase`}>
            <textarea
              id={`${id}-phrase`}
              readOnly
              value={props.phrasePreview}
              rows={2}
              className={cn(input, 'resize-none leading-relaxed')}
            />
          </Field>
          <div className="flex flex-wrap items-center gap-2 text-xs text-text-muted">
            <span className={chip}>{phraseSourceLabel(props.phraseSource)}</span>
            <span>{props.languageOption?.label || props.language}</span>
          </div>
        </div>

        <ProfileBox busy={busy} />

        {props.error ? (
          <p role="alert" className={cn('rounded-xl border px-4 py-2.5 text-sm text-text', errorTone)}>
            {props.error}
          </p>
        ) : null}
        {props.saveMessage ? (
          <p
            role="status"
            className="rounded-xl border border-border bg-surface-hover px-4 py-2.5 text-sm dark:bg-surface-hover/40"
          >
            {props.saveMessage}
          </p>
        ) : null}

        <div className="flex flex-wrap items-center gap-3">
          <LiquidMetalButton
            type="button"
            onClick={props.onCreate}
            disabled={busy}
            icon={
              props.isGenerating ? (
                <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
              ) : (
                <Sparkles className="size-4" aria-hidden="true" />
              )
            }
          >
            {props.isGenerating ? 'Criando voz...' : 'Criar voz por descrição'}
          </LiquidMetalButton>
          {busy ? (
            <button type="button" onClick={props.onCancel} className={secondaryButton}>
              <Square className="size-4" aria-hidden="true" />
              Parar
            </button>
          ) : null}
          <span className="text-sm text-text-muted tabular-nums">{props.getGenerationLabel()}</span>
        </div>

        {props.audioUrl ? (
          <section aria-label="Previa gerada" className="flex flex-col gap-3 rounded-xl border border-border p-4">
            <div className="flex flex-wrap items-center justify-between gap-3">
              <h3 className="text-base font-semibold">Previa gerada</h3>
              <button type="button" onClick={props.onSave} disabled={props.isSaving} className={secondaryButton}>
                {props.isSaving ? (
                  <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
                ) : (
                  <Save className="size-4" aria-hidden="true" />
                )}
                Salvar template
              </button>
            </div>
            <KeptAudioPlayer
              src={props.audioUrl}
              kept={props.keptAudio}
              className="w-full"
              aria-label="Prévia da voz criada"
            />
          </section>
        ) : null}

        {props.presets.length > 0 ? (
          <CreatedVoices presets={props.presets} onReopenPreset={props.onReopenPreset} />
        ) : null}
      </section>
    </LiquidMetalFrame>
  );
}
