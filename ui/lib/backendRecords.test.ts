import { describe, expect, test } from 'vitest';

import {
  readBackendErrorBody,
  readDeviceInfo,
  readGpuList,
  readHealthStatus,
  readModelDownloadProgress,
  readModelStatus,
  readRuntimeDiagnostics,
  readTranscriptionModelStatus,
  readUserPresets,
  readVoiceNames,
} from './backendRecords';

const malformed = [null, 'texto', 42, [], true];

describe('record readers never throw on malformed bodies', () => {
  test.each(malformed)('%j', (value) => {
    expect(readHealthStatus(value)).toEqual({
      model_loaded: false,
      model_loading: false,
      model_assets_present: null,
      model_devices: null,
    });
    expect(readDeviceInfo(value)).toBeNull();
    expect(readGpuList(value)).toEqual({ gpus: [], selected_cuda_index: null });
    expect(readModelStatus(value)).toMatchObject({ installed: false, profiles: null, download: null, device: null });
    expect(readModelDownloadProgress(value)).toBeNull();
    expect(readTranscriptionModelStatus(value)).toMatchObject({ status: '', installed: false, files_total: 0 });
    expect(readRuntimeDiagnostics(value)).toEqual({ issues: [], checks: null });
    expect(readBackendErrorBody(value)).toEqual({ detail: null });
    expect(readUserPresets(value)).toEqual([]);
    expect(readVoiceNames(value)).toEqual([]);
  });
});

describe('HealthStatus', () => {
  test('reads its fields and keeps an unknown assets state as null', () => {
    expect(
      readHealthStatus({ model_loaded: 1, model_loading: true, model_devices: { model_device: 'cuda:0' } }),
    ).toEqual({
      model_loaded: false,
      model_loading: true,
      model_assets_present: null,
      model_devices: { model_device: 'cuda:0' },
    });
    expect(readHealthStatus({ model_assets_present: false }).model_assets_present).toBe(false);
  });
});

describe('GpuList', () => {
  test('a selected index that is a text means none; broken entries are dropped or repaired', () => {
    expect(
      readGpuList({
        selected_cuda_index: '0',
        gpus: [
          { index: 3, name: 'RTX', vendor: 'nvidia', vram_gb: 8, cuda_index: 0, pytorch_cuda_available: true },
          'lixo',
          { name: 7, vram_gb: -2, cuda_index: 'x', capability_candidates: ['pytorch_cuda', 5] },
        ],
      }),
    ).toEqual({
      selected_cuda_index: null,
      gpus: [
        {
          index: 3,
          name: 'RTX',
          vendor: 'nvidia',
          vram_gb: 8,
          cuda_index: 0,
          vulkan_index: null,
          pytorch_cuda_available: true,
          capability_candidates: [],
        },
        {
          index: 2,
          name: '',
          vendor: '',
          vram_gb: 0,
          cuda_index: null,
          vulkan_index: null,
          pytorch_cuda_available: false,
          capability_candidates: ['pytorch_cuda'],
        },
      ],
    });
  });
});

describe('ModelStatus', () => {
  test('without profiles reads profiles as null and keeps the top-level installed', () => {
    expect(readModelStatus({ installed: true, loaded: true })).toMatchObject({
      installed: true,
      loaded: true,
      profiles: null,
    });
  });

  test('repairs profile entries and the download', () => {
    const status = readModelStatus({
      active_profile: 'q8_native',
      profiles: {
        q8_native: { installed: true, is_active: true },
        f16_native: { installed: 'yes', runnable: false, detail: 'sem GPU' },
        bad: 3,
      },
      download: { status: 'downloading', downloaded_bytes: -5, total_bytes: 'x', profiles: ['q8_native', 1], error: 4 },
      device: { type: 'cuda', label: 'NVIDIA GeForce' },
    });
    expect(status.profiles).toEqual({
      q8_native: { installed: true, runnable: true, is_active: true, path: '', detail: '' },
      f16_native: { installed: false, runnable: false, is_active: false, path: '', detail: 'sem GPU' },
    });
    expect(status.download).toMatchObject({
      status: 'downloading',
      downloaded_bytes: 0,
      total_bytes: 0,
      profiles: ['q8_native'],
      error: null,
    });
    expect(status.device).toEqual({ type: 'cuda', label: 'NVIDIA GeForce' });
  });
});

describe('RuntimeDiagnostics and error bodies', () => {
  test('keeps only issues with a code, and an object of checks', () => {
    expect(
      readRuntimeDiagnostics({
        issues: [{ code: 'A', severity: 'warning' }, { title: 'x' }, 5],
        checks: { gpu: true },
      }),
    ).toEqual({
      issues: [{ code: 'A', severity: 'warning', title: '', message: '' }],
      checks: { gpu: true },
    });
    expect(readRuntimeDiagnostics({ checks: ['x'] }).checks).toBeNull();
  });

  test.each([
    [{ detail: 'Modelo ausente' }, { detail: 'Modelo ausente' }],
    [
      { detail: { message: 'Falha ao carregar modelo de voz' } },
      { detail: { message: 'Falha ao carregar modelo de voz' } },
    ],
    [{ detail: { message: 3 } }, { detail: null }],
    [{ detail: 404 }, { detail: null }],
  ])('%j', (body, expected) => {
    expect(readBackendErrorBody(body)).toEqual(expected);
  });
});

describe('UserPreset list', () => {
  test('presets that are not a list give none; nameless entries are dropped', () => {
    expect(readUserPresets({ presets: { name: 'x' } })).toEqual([]);
    expect(
      readUserPresets({
        presets: [
          {
            name: 'Ana-MV',
            description: 'calma',
            preview_file: 'Ana-MV.wav',
            source: 'voice_design',
            voice_design: { language: 'pt', attributes: { idade: 'jovem', n: 2 } },
          },
          { description: 'sem nome' },
          { name: 'Bia', preview_file: '' },
        ],
      }),
    ).toEqual([
      {
        name: 'Ana-MV',
        description: 'calma',
        preview_file: 'Ana-MV.wav',
        source: 'voice_design',
        voice_design: {
          language: 'pt',
          language_label: '',
          language_code: '',
          attributes: { idade: 'jovem' },
          phrase_template: '',
          phrase_source: 'manual_top20',
          model_profile: '',
        },
      },
      { name: 'Bia', description: '', preview_file: null, source: '', voice_design: null },
    ]);
  });
});
