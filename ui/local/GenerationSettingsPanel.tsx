import { CircleCheck, LoaderCircle, TriangleAlert } from 'lucide-react';
import { useId, type ReactNode } from 'react';

import { cn } from '../components/cn';
import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import type { GpuInfo, ModelProfileStatus } from '../lib/backendRecords';
import type { ModelProfile, ModelProfileId } from '../lib/modelProfiles';
import { CUSTOM_SETTINGS_DESCRIPTION, findGenerationPreset, GENERATION_PRESETS } from './generationPresets';
import type { LanguageOption } from './languages';
import { BADGE_TEXT, modelSwitchStatus, pitchBadgeText, type ModelSwitchBadge } from './modelSwitchStatus';
import type { SettingsLevel } from '../lib/settingsLevel';

export interface GenerationSettingsPanelProps {
  settingsLevel: SettingsLevel;
  // null: the values match no preset
  activePreset: string | null;
  modelProfile: ModelProfileId;
  modelStatus: ModelProfileStatus | null;
  visibleModelProfiles: readonly ModelProfile[];
  isModelSwitching: boolean;
  isModelLoading: boolean;
  isGenerationBusy: boolean;
  showTechnicalDetails: boolean;
  profileSelectionMismatch: boolean;
  activeBackendModelLabel: string;
  shouldShowPhysicalGpuSelector: boolean;
  ggmlBackend: string;
  gpuCandidates: GpuInfo[];
  selectedGpuIndex: number | null;
  selectedGpu: GpuInfo | null;
  language: string;
  languages: readonly LanguageOption[];
  speed: number;
  numStep: number;
  guidanceScale: number;
  pitchShift: number;
  getModelProfileLabel: (id: string) => string;
  onSettingsLevelChange: (level: SettingsLevel) => void;
  onPresetChange: (preset: string) => void;
  onModelProfileChange: (id: ModelProfileId) => void;
  onToggleTechnicalDetails: () => void;
  onGpuChange: (cudaIndex: number) => void;
  onLanguageChange: (language: string) => void;
  onSpeedChange: (speed: number) => void;
  onNumStepChange: (numStep: number) => void;
  onGuidanceScaleChange: (guidanceScale: number) => void;
  onPitchShiftChange: (pitchShift: number) => void;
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

export function GenerationSettingsPanel(props: GenerationSettingsPanelProps) {
  const id = useId();
  const advanced = props.settingsLevel === 'advanced';
  const profileLabel = props.getModelProfileLabel(props.modelProfile);
  const status = modelSwitchStatus({
    profileLabel,
    activeBackendModelLabel: props.activeBackendModelLabel,
    modelStatus: props.modelStatus,
    isModelSwitching: props.isModelSwitching,
    isModelLoading: props.isModelLoading,
    isGenerationBusy: props.isGenerationBusy,
    profileSelectionMismatch: props.profileSelectionMismatch,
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
                aria-pressed={props.settingsLevel === level}
                onClick={() => props.onSettingsLevelChange(level)}
                className={cn(
                  'rounded-full px-3.5 py-1.5 text-xs font-semibold transition-colors',
                  props.settingsLevel === level ? 'bg-primary text-on-primary' : 'text-text hover:text-primary',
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
                aria-pressed={props.activePreset === preset.id}
                onClick={() => props.onPresetChange(preset.id)}
                className={cn(pill, pillState(props.activePreset === preset.id))}
              >
                {preset.label}
              </button>
            ))}
          </div>
          <p className="text-sm text-text-muted">
            {props.activePreset === null
              ? CUSTOM_SETTINGS_DESCRIPTION
              : findGenerationPreset(props.activePreset).description}
          </p>
        </div>

        <div className="flex flex-col gap-2">
          <Field label="Qualidade do modelo" htmlFor={`${id}-profile`}>
            <select
              id={`${id}-profile`}
              className={choice}
              value={props.modelProfile}
              disabled={status.busy}
              onChange={(event) => props.onModelProfileChange(event.target.value as ModelProfileId)}
            >
              {props.visibleModelProfiles.map((profile) => (
                <option key={profile.id} value={profile.id}>
                  {props.getModelProfileLabel(profile.id)}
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
              aria-expanded={props.showTechnicalDetails}
              aria-controls={detailsId}
              onClick={props.onToggleTechnicalDetails}
              className={cn(pill, 'border-border text-text hover:border-primary hover:text-primary')}
            >
              {props.showTechnicalDetails ? 'Ocultar detalhes' : 'Detalhes'}
            </button>
          </div>
          {props.showTechnicalDetails ? (
            <div
              id={detailsId}
              role="region"
              aria-label="Detalhes da troca do modelo"
              className="flex flex-col gap-2 rounded-xl border border-border/70 bg-background p-4 text-sm dark:border-white/10"
            >
              <dl className="flex flex-col gap-1.5">
                <DetailRow term="Status da troca">{badge}</DetailRow>
                <DetailRow term="Selecionado: ">{profileLabel}</DetailRow>
                <DetailRow term="Ativo no backend: ">{props.activeBackendModelLabel || 'não informado'}</DetailRow>
                <DetailRow term="Pronto para gerar: ">{status.ready ? 'Sim' : 'Ainda não'}</DetailRow>
                <DetailRow term="Estado do carregamento: ">{status.loadingState}</DetailRow>
              </dl>
              <p className="text-xs text-text-muted">
                A troca só termina quando o backend confirma que o perfil selecionado está carregado e ativo.
              </p>
              {props.modelStatus?.detail && !status.ready ? (
                <p className="text-xs text-text-muted">
                  <span className="font-semibold">Diagnóstico: </span>
                  {props.modelStatus.detail}
                </p>
              ) : null}
            </div>
          ) : null}
        </div>

        {advanced && props.showTechnicalDetails && props.shouldShowPhysicalGpuSelector ? (
          <Field label="GPU física" htmlFor={`${id}-gpu`}>
            <select
              id={`${id}-gpu`}
              className={choice}
              value={props.selectedGpuIndex ?? ''}
              disabled={status.busy}
              onChange={(event) => props.onGpuChange(Number(event.target.value))}
            >
              {props.selectedGpuIndex === null ? <option value="" disabled /> : null}
              {props.gpuCandidates.map((gpu) => (
                <option key={gpu.index} value={gpu.cuda_index ?? ''}>
                  {gpuOptionText(gpu)}
                </option>
              ))}
            </select>
            <span className="text-xs text-text-muted">
              {props.selectedGpu
                ? `GPU manual selecionada: ${props.selectedGpu.name}.`
                : 'Escolha a GPU física que o backend deve usar.'}
            </span>
          </Field>
        ) : null}

        <Field label="Idioma alvo" htmlFor={`${id}-language`}>
          <select
            id={`${id}-language`}
            className={choice}
            value={props.language}
            onChange={(event) => props.onLanguageChange(event.target.value)}
          >
            {props.languages.map((language) => (
              <option key={language.value} value={language.value}>
                {language.label}
              </option>
            ))}
          </select>
          <span className="text-xs text-text-muted">
            Use o idioma do texto final para melhorar pronuncia e fidelidade da clonagem.
          </span>
        </Field>

        <Field label="Velocidade" htmlFor={`${id}-speed`} value={props.speed.toFixed(2)}>
          <input
            id={`${id}-speed`}
            type="range"
            min={0.5}
            max={2}
            step={0.05}
            value={props.speed}
            onChange={(event) => props.onSpeedChange(Number(event.target.value))}
            className="w-full accent-primary"
          />
        </Field>

        {advanced ? (
          <>
            <Field label="Passos de difusão" htmlFor={`${id}-steps`} value={props.numStep}>
              <input
                id={`${id}-steps`}
                type="range"
                min={8}
                max={64}
                step={4}
                value={props.numStep}
                onChange={(event) => props.onNumStepChange(Number(event.target.value))}
                className="w-full accent-primary"
              />
            </Field>
            <Field label="Fidelidade à voz" htmlFor={`${id}-guidance`} value={props.guidanceScale.toFixed(1)}>
              <select
                id={`${id}-guidance`}
                className={choice}
                value={String(props.guidanceScale)}
                onChange={(event) => props.onGuidanceScaleChange(Number(event.target.value))}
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
                      props.pitchShift !== 0
                        ? 'border-primary bg-primary/15 text-primary'
                        : 'border-border text-text-muted',
                    )}
                  >
                    {pitchBadgeText(props.pitchShift)}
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
                  value={props.pitchShift}
                  onChange={(event) => props.onPitchShiftChange(Number(event.target.value))}
                  className="min-w-0 flex-1 accent-primary"
                />
                <span className="text-xs text-text-muted">Agudo</span>
                <button
                  type="button"
                  onClick={() => props.onPitchShiftChange(0)}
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
