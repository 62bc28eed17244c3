import { CircleCheck, LoaderCircle, TriangleAlert } from 'lucide-react';
import { useId, type ReactNode } from 'react';

import { cn } from '../components/cn';
import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import type { GpuInfo } from '../lib/backendRecords';
import { getModelProfileLabel, MODEL_PROFILES, type ModelProfileId } from '../lib/modelProfiles';
import { useLocalShell } from '../models/localShell';
import {
  CUSTOM_SETTINGS_DESCRIPTION,
  findGenerationPreset,
  GENERATION_PRESETS,
  matchGenerationPreset,
  presetValues,
} from './generationPresets';
import type { LanguageOption } from './languages';
import { BADGE_TEXT, modelSwitchStatus, pitchBadgeText, type ModelSwitchBadge } from './modelSwitchStatus';

// What only the local modes know; the preferences, the settings level and
// the model's state the panel reads from the local shell.
export interface GenerationSettingsPanelProps {
  languages: readonly LanguageOption[];
  isGenerationBusy: boolean;
}

export function gpuOptionText(gpu: GpuInfo): string {
  const vendor = gpu.vendor.trim() ? gpu.vendor.toUpperCase() : 'GPU';
  const memory = gpu.vram_gb > 0 ? ` - ${gpu.vram_gb.toFixed(1)} GB` : '';
  return `${vendor} - ${gpu.name}${memory}`;
}

const GUIDANCE_CHOICES = [1, 1.5, 2] as const;

const choice =
  'w-full rounded-xl border border-border bg-background px-3 py-2 text-sm text-text disabled:cursor-not-allowed disabled:opacity-70';
const fieldLabel = 'text-sm font-semibold';
const pill = 'rounded-full border px-3.5 py-1.5 text-xs font-semibold transition-colors';
const pillState = (pressed: boolean) =>
  pressed
    ? 'border-primary bg-primary text-on-primary'
    : 'border-border text-text hover:border-primary hover:text-primary';

const BADGE_ICONS: Record<ModelSwitchBadge, ReactNode> = {
  changing: <LoaderCircle className="size-3.5 animate-spin" aria-hidden="true" />,
  ready: <CircleCheck className="size-3.5" aria-hidden="true" />,
  waiting: <TriangleAlert className="size-3.5" aria-hidden="true" />,
};

const BADGE_COLOURS: Record<ModelSwitchBadge, string> = {
  changing: 'border-info/50 text-info',
  ready: 'border-success/50 text-success',
  waiting: 'border-primary/50 text-primary',
};

function Field({
  label,
  value,
  htmlFor,
  children,
}: {
  label: ReactNode;
  value?: ReactNode;
  htmlFor: string;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-center justify-between gap-3">
        <label htmlFor={htmlFor} className={fieldLabel}>
          {label}
        </label>
        {value !== undefined ? <span className="text-sm text-text-muted tabular-nums">{value}</span> : null}
      </div>
      {children}
    </div>
  );
}

function DetailRow({ term, children }: { term: string; children: ReactNode }) {
  return (
    <div className="flex flex-wrap gap-1">
      <dt className="font-semibold">{term}</dt>
      <dd>{children}</dd>
    </div>
  );
}

export function GenerationSettingsPanel({ languages, isGenerationBusy }: GenerationSettingsPanelProps) {
  const id = useId();
  const { preferences, updatePreferences, settingsLevel, setSettingsLevel, models, switching } = useLocalShell();
  const advanced = settingsLevel === 'advanced';
  const activePreset = matchGenerationPreset(preferences);
  const profileLabel = getModelProfileLabel(preferences.modelProfile);
  const status = modelSwitchStatus({
    profileLabel,
    activeBackendModelLabel: models.activeBackendModelLabel,
    modelStatus: models.modelStatus,
    isModelSwitching: switching.isModelSwitching,
    isModelLoading: models.model.loading,
    isGenerationBusy,
    profileSelectionMismatch: models.profileSelectionMismatch,
  });
  const badge = (
    <span
      className={cn(
        'inline-flex items-center gap-1 rounded-full border px-2 py-0.5 text-xs font-semibold',
        BADGE_COLOURS[status.badge],
      )}
    >
      {BADGE_ICONS[status.badge]}
      {BADGE_TEXT[status.badge]}
    </span>
  );
  const detailsId = `${id}-details`;
  return (
    <LiquidMetalFrame borderWidth={2} contentClassName="p-5">
      <section aria-label="Configurações de geração" className="flex flex-col gap-5">
        <div className="flex flex-wrap items-start justify-between gap-3">
          <div className="flex flex-col gap-1">
            <h2 className="text-lg font-semibold">Configurações de geração</h2>
            <p className="text-sm text-text-muted">Use um preset ou ajuste os controles conforme necessário.</p>
          </div>
          <div
            role="group"
            aria-label="Nível das configurações"
            className="flex rounded-full border border-border p-0.5"
          >
            {(['basic', 'advanced'] as const).map((level) => (
              <button
                key={level}
                type="button"
                aria-pressed={settingsLevel === level}
                onClick={() => setSettingsLevel(level)}
                className={cn(
                  'rounded-full px-3.5 py-1.5 text-xs font-semibold transition-colors',
                  settingsLevel === level ? 'bg-primary text-on-primary' : 'text-text hover:text-primary',
                )}
              >
                {level === 'basic' ? 'Básico' : 'Avançado'}
              </button>
            ))}
          </div>
        </div>

        <div className="flex flex-col gap-2">
          <div role="group" aria-label="Presets de geração" className="flex flex-wrap items-center gap-2">
            <span className={fieldLabel}>Presets de geração</span>
            {GENERATION_PRESETS.map((preset) => (
              <button
                key={preset.id}
                type="button"
                aria-pressed={activePreset === preset.id}
                onClick={() => updatePreferences(presetValues(preset.id))}
                className={cn(pill, pillState(activePreset === preset.id))}
              >
                {preset.label}
              </button>
            ))}
          </div>
          <p className="text-sm text-text-muted">
            {activePreset === null ? CUSTOM_SETTINGS_DESCRIPTION : findGenerationPreset(activePreset).description}
          </p>
        </div>

        <div className="flex flex-col gap-2">
          <Field label="Qualidade do modelo" htmlFor={`${id}-profile`}>
            <select
              id={`${id}-profile`}
              className={choice}
              value={preferences.modelProfile}
              disabled={status.busy}
              onChange={(event) => switching.chooseModelProfile(event.target.value as ModelProfileId)}
            >
              {MODEL_PROFILES.map((profile) => (
                <option key={profile.id} value={profile.id}>
                  {getModelProfileLabel(profile.id)}
                </option>
              ))}
            </select>
          </Field>
          <div className="flex flex-wrap items-center justify-between gap-2">
            <p role="status" aria-live="polite" className="text-sm text-text-muted">
              {status.line}
            </p>
            <button
              type="button"
              aria-expanded={switching.showTechnicalDetails}
              aria-controls={detailsId}
              onClick={switching.toggleTechnicalDetails}
              className={cn(pill, 'border-border text-text hover:border-primary hover:text-primary')}
            >
              {switching.showTechnicalDetails ? 'Ocultar detalhes' : 'Detalhes'}
            </button>
          </div>
          {switching.showTechnicalDetails ? (
            <div
              id={detailsId}
              role="region"
              aria-label="Detalhes da troca do modelo"
              className="flex flex-col gap-2 rounded-xl border border-border/70 bg-background p-4 text-sm dark:border-white/10"
            >
              <dl className="flex flex-col gap-1.5">
                <DetailRow term="Status da troca">{badge}</DetailRow>
                <DetailRow term="Selecionado: ">{profileLabel}</DetailRow>
                <DetailRow term="Ativo no backend: ">{models.activeBackendModelLabel || 'não informado'}</DetailRow>
                <DetailRow term="Pronto para gerar: ">{status.ready ? 'Sim' : 'Ainda não'}</DetailRow>
                <DetailRow term="Estado do carregamento: ">{status.loadingState}</DetailRow>
              </dl>
              <p className="text-xs text-text-muted">
                A troca só termina quando o backend confirma que o perfil selecionado está carregado e ativo.
              </p>
              {models.modelStatus?.detail && !status.ready ? (
                <p className="text-xs text-text-muted">
                  <span className="font-semibold">Diagnóstico: </span>
                  {models.modelStatus.detail}
                </p>
              ) : null}
            </div>
          ) : null}
        </div>

        {advanced && switching.showTechnicalDetails && switching.shouldShowPhysicalGpuSelector ? (
          <Field label="GPU física" htmlFor={`${id}-gpu`}>
            <select
              id={`${id}-gpu`}
              className={choice}
              value={switching.selectedGpuIndex ?? ''}
              disabled={status.busy}
              onChange={(event) => void switching.switchGpu(Number(event.target.value))}
            >
              {switching.selectedGpuIndex === null ? <option value="" disabled /> : null}
              {switching.gpuCandidates.map((gpu) => (
                <option key={gpu.index} value={gpu.cuda_index ?? ''}>
                  {gpuOptionText(gpu)}
                </option>
              ))}
            </select>
            <span className="text-xs text-text-muted">
              {switching.selectedGpu
                ? `GPU manual selecionada: ${switching.selectedGpu.name}.`
                : 'Escolha a GPU física que o backend deve usar.'}
            </span>
          </Field>
        ) : null}

        <Field label="Idioma alvo" htmlFor={`${id}-language`}>
          <select
            id={`${id}-language`}
            className={choice}
            value={preferences.synthesisLang}
            onChange={(event) => updatePreferences({ synthesisLang: event.target.value })}
          >
            {languages.map((language) => (
              <option key={language.value} value={language.value}>
                {language.label}
              </option>
            ))}
          </select>
          <span className="text-xs text-text-muted">
            Use o idioma do texto final para melhorar pronuncia e fidelidade da clonagem.
          </span>
        </Field>

        <Field label="Velocidade" htmlFor={`${id}-speed`} value={preferences.speed.toFixed(2)}>
          <input
            id={`${id}-speed`}
            type="range"
            min={0.5}
            max={2}
            step={0.05}
            value={preferences.speed}
            onChange={(event) => updatePreferences({ speed: Number(event.target.value) })}
            className="w-full accent-primary"
          />
        </Field>

        {advanced ? (
          <>
            <Field label="Passos de difusão" htmlFor={`${id}-steps`} value={preferences.numStep}>
              <input
                id={`${id}-steps`}
                type="range"
                min={8}
                max={64}
                step={4}
                value={preferences.numStep}
                onChange={(event) => updatePreferences({ numStep: Number(event.target.value) })}
                className="w-full accent-primary"
              />
            </Field>
            <Field label="Fidelidade à voz" htmlFor={`${id}-guidance`} value={preferences.guidanceScale.toFixed(1)}>
              <select
                id={`${id}-guidance`}
                className={choice}
                value={String(preferences.guidanceScale)}
                onChange={(event) => updatePreferences({ guidanceScale: Number(event.target.value) })}
              >
                {GUIDANCE_CHOICES.map((value) => (
                  <option key={value} value={String(value)}>
                    {value.toFixed(1)}
                  </option>
                ))}
              </select>
            </Field>
            <Field
              label={
                <>
                  {'Pitch '}
                  <span
                    data-testid="pitch-badge"
                    className={cn(
                      'rounded-full border px-2 py-0.5 text-xs font-semibold tabular-nums',
                      preferences.pitchShift !== 0
                        ? 'border-primary bg-primary/15 text-primary'
                        : 'border-border text-text-muted',
                    )}
                  >
                    {pitchBadgeText(preferences.pitchShift)}
                  </span>
                </>
              }
              htmlFor={`${id}-pitch`}
            >
              <div className="flex items-center gap-3">
                <span className="text-xs text-text-muted">Grave</span>
                <input
                  id={`${id}-pitch`}
                  type="range"
                  min={-6}
                  max={6}
                  step={0.5}
                  value={preferences.pitchShift}
                  onChange={(event) => updatePreferences({ pitchShift: Number(event.target.value) })}
                  className="min-w-0 flex-1 accent-primary"
                />
                <span className="text-xs text-text-muted">Agudo</span>
                <button
                  type="button"
                  onClick={() => updatePreferences({ pitchShift: 0 })}
                  className={cn(pill, 'border-border text-text hover:border-primary hover:text-primary')}
                >
                  Zerar
                </button>
              </div>
            </Field>
          </>
        ) : null}

        <p className="text-xs text-text-muted">
          Para textos longos, o app divide automaticamente o conteúdo em blocos curtos de áudio.
        </p>
      </section>
    </LiquidMetalFrame>
  );
}
