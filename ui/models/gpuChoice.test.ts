import { describe, expect, test } from 'vitest';

import { readGpuList } from '../lib/backendRecords';
import {
  deviceLabel,
  gpuCandidates,
  selectedGpu,
  selectedGpuIndex,
  shortGpuName,
  shouldShowPhysicalGpuSelector,
} from './gpuChoice';

describe('shortGpuName', () => {
  test.each([
    ['NVIDIA GeForce RTX 4060 Laptop GPU', 'RTX 4060'],
    ['AMD Radeon RX 7900 XTX', 'RX 7900 XTX'],
    ['AMD Radeon RX 6700 XT', 'RX 6700 XT'],
    ['Intel(R) UHD Graphics 770', 'Intel(R) UHD 770'],
    ['   ', 'GPU'],
    ['', 'GPU'],
    ['nvidia geforce rtx  3080   ti', 'RTX 3080 TI'],
    ['NVIDIA GeForce RTX 4070 SUPER', 'RTX 4070 SUPER'],
    ['NVIDIA GeForce RTX 4090D', 'RTX 4090D'],
    ['NVIDIA GeForce RTX 4060 Tiger', 'RTX 4060'],
    ['NVIDIA GeForce GTX 1660 SUPER', 'GTX 1660 SUPER'],
    ['NVIDIA GeForce GTX 1080 XT', 'GTX 1080'],
    ['AMD Radeon RX 7900 GRE', 'RX 7900 GRE'],
    ['Intel Arc A770 Graphics', 'ARC A770 GRAPHICS'],
    ['Intel Arc A380', 'ARC A380'],
    ['XRTX 4060', 'XRTX 4060'],
    ['NVIDIA GPU', 'NVIDIA GPU'],
    ['NVIDIA RTX A2000', 'RTX A2000'],
  ])('%o is shown as %o', (name, short) => {
    expect(shortGpuName(name)).toBe(short);
  });
});

describe('GPU candidates', () => {
  const list = readGpuList({
    gpus: [
      { index: 0, name: 'Intel UHD', cuda_index: null, pytorch_cuda_available: false },
      { index: 1, name: 'RTX 4060', cuda_index: 0, pytorch_cuda_available: true },
      { index: 2, name: 'RTX 3060', cuda_index: 1, capability_candidates: ['vulkan', 'pytorch_cuda'] },
      { index: 3, name: 'GTX 750', cuda_index: 2 },
    ],
    selected_cuda_index: 1,
  });

  test('on CUDA, the GPUs with a CUDA index that the CUDA build can run', () => {
    expect(gpuCandidates(list.gpus, 'CUDA0').map((gpu) => gpu.index)).toEqual([1, 2]);
    expect(gpuCandidates(list.gpus, '')).toEqual([]);
  });

  test('the selection and the selector follow the compute back end', () => {
    const candidates = gpuCandidates(list.gpus, 'CUDA0');
    expect(selectedGpuIndex(list.selected_cuda_index, 'CUDA0')).toBe(1);
    expect(selectedGpuIndex(list.selected_cuda_index, '')).toBeNull();
    expect(selectedGpu(candidates, 1)?.name).toBe('RTX 3060');
    expect(selectedGpu(candidates, 2)).toBeNull();
    expect(selectedGpu(candidates, null)).toBeNull();
    expect(shouldShowPhysicalGpuSelector(candidates, 'CUDA0')).toBe(true);
    expect(shouldShowPhysicalGpuSelector(candidates.slice(0, 1), 'CUDA0')).toBe(false);
  });

  test('a CUDA GPU that lacks both marks of the CUDA build gives no candidate, and no selector', () => {
    const only = readGpuList({
      gpus: [{ name: 'GTX 750', cuda_index: 0, pytorch_cuda_available: false, capability_candidates: ['cuda'] }],
    });
    const candidates = gpuCandidates(only.gpus, 'CUDA0');
    expect(candidates).toEqual([]);
    expect(shouldShowPhysicalGpuSelector(candidates, 'CUDA0')).toBe(false);
  });
});

test.each([
  [null, 'Não detectado'],
  [{ type: 'cpu', label: 'AMD Ryzen 7' }, 'CPU'],
  [{ type: 'cuda', label: 'NVIDIA GeForce RTX 4060 Laptop GPU' }, 'RTX 4060'],
  [{ type: '', label: '' }, 'GPU'],
])('the device %j is named %o', (device, label) => {
  expect(deviceLabel(device)).toBe(label);
});
