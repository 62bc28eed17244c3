// The profile choice and the physical GPU choice of the synthesis settings.

import type { GpuInfo } from '../lib/backendRecords';
import type { ModelProfile, ModelProfileId } from '../lib/modelProfiles';

export interface ModelQualityChoiceProps {
  modelProfile: ModelProfileId;
  visibleModelProfiles: readonly ModelProfile[];
  busy: boolean;
  shouldShowPhysicalGpuSelector: boolean;
  gpuCandidates: GpuInfo[];
  selectedGpuIndex: number | null;
  selectedGpu: GpuInfo | null;
  getModelProfileLabel: (id: string) => string;
  onModelProfileChange: (id: ModelProfileId) => void;
  onGpuChange: (cudaIndex: number) => void;
}

const field = 'flex flex-col gap-1.5 text-sm font-semibold';
const choice =
  'rounded-xl border border-border bg-background px-3 py-2 text-sm font-normal text-text disabled:cursor-not-allowed disabled:opacity-70';

export function gpuOptionText(gpu: GpuInfo): string {
  const vendor = gpu.vendor.trim() ? gpu.vendor.toUpperCase() : 'GPU';
  const memory = gpu.vram_gb > 0 ? ` - ${gpu.vram_gb.toFixed(1)} GB` : '';
  return `${vendor} - ${gpu.name}${memory}`;
}

export function ModelQualityChoice({
  modelProfile,
  visibleModelProfiles,
  busy,
  shouldShowPhysicalGpuSelector,
  gpuCandidates,
  selectedGpuIndex,
  selectedGpu,
  getModelProfileLabel,
  onModelProfileChange,
  onGpuChange,
}: ModelQualityChoiceProps) {
  return (
    <div className="flex flex-col gap-4 sm:flex-row">
      <label className={field}>
        Qualidade do modelo
        <select
          className={choice}
          value={modelProfile}
          disabled={busy}
          onChange={(event) => onModelProfileChange(event.target.value as ModelProfileId)}
        >
          {visibleModelProfiles.map(({ id }) => (
            <option key={id} value={id}>
              {getModelProfileLabel(id)}
            </option>
          ))}
        </select>
      </label>
      {shouldShowPhysicalGpuSelector ? (
        <label className={field}>
          GPU física
          <select
            className={choice}
            value={selectedGpuIndex ?? ''}
            disabled={busy}
            onChange={(event) => onGpuChange(Number(event.target.value))}
          >
            {selectedGpuIndex === null ? <option value="" disabled /> : null}
            {gpuCandidates.map((gpu) => (
              <option key={gpu.index} value={gpu.cuda_index ?? ''}>
                {gpuOptionText(gpu)}
              </option>
            ))}
          </select>
          <span className="text-xs font-normal text-text-muted">
            {selectedGpu ? `GPU manual selecionada: ${selectedGpu.name}.` : 'Escolha a GPU física que o backend deve usar.'}
          </span>
        </label>
      ) : null}
    </div>
  );
}
