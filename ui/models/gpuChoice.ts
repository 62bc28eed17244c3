// The physical GPU: which ones the CUDA build can use, which one is chosen,
// and the short names the user reads.

import type { DeviceInfo, GpuInfo } from '../lib/backendRecords';

// The compute back end once the backend has reported CUDA.
export const CUDA_BACKEND = 'CUDA0';

export function gpuCandidates(gpus: GpuInfo[], ggmlBackend: string): GpuInfo[] {
  if (ggmlBackend !== CUDA_BACKEND) return [];
  return gpus.filter(
    (gpu) =>
      gpu.cuda_index !== null && (gpu.pytorch_cuda_available || gpu.capability_candidates.includes('pytorch_cuda')),
  );
}

export function selectedGpuIndex(selectedCudaIndex: number | null, ggmlBackend: string): number | null {
  return ggmlBackend === CUDA_BACKEND ? selectedCudaIndex : null;
}

export function selectedGpu(candidates: GpuInfo[], index: number | null): GpuInfo | null {
  return index === null ? null : (candidates.find((gpu) => gpu.cuda_index === index) ?? null);
}

export function shouldShowPhysicalGpuSelector(candidates: GpuInfo[], ggmlBackend: string): boolean {
  return ggmlBackend !== '' && candidates.length > 1;
}

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim();

// Whole-word patterns, tried in order; a suffix counts only as a whole word.
const MODEL_PATTERNS = [
  /\bRTX\s+\d{3,4}[a-z0-9]*(?:\s+(?:Ti|SUPER|XTX|XT|GRE)\b)?/i,
  /\bGTX\s+\d{3,4}[a-z0-9]*(?:\s+(?:Ti|SUPER)\b)?/i,
  /\bRX\s+\d{3,4}[a-z0-9]*(?:\s+(?:XTX|XT|GRE)\b)?/i,
  /\bARC\s+[a-z0-9]+(?:\s+[a-z0-9]+)?/i,
];

const FILLER_WORDS = /\b(?:NVIDIA|GEFORCE|LAPTOP|DESKTOP|MOBILE|GRAPHICS|GPU|CARD|AMD|RADEON)\b/gi;

export function shortGpuName(name: string): string {
  const collapsed = collapse(name);
  if (collapsed === '') return 'GPU';
  for (const pattern of MODEL_PATTERNS) {
    const match = pattern.exec(collapsed);
    if (match) return collapse(match[0]).toUpperCase();
  }
  return collapse(collapsed.replace(FILLER_WORDS, ' ')) || collapsed;
}

// The device as the status panel names it.
export function deviceLabel(device: DeviceInfo | null): string {
  if (!device) return 'Não detectado';
  return device.type === 'cpu' ? 'CPU' : shortGpuName(device.label);
}
