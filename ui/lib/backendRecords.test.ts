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
import { readGenerationResult, readNarration } from './narration';

const malformed = [null, 'texto', 42, [], true];

describe('record readers never throw on malformed bodies', () => {
  test.each(malformed)('%j', (value) => {
    expect(readHealthStatus(value)).toEqual({ model_loaded: false, model_loading: false, model_assets_present: null, model_devices: null });
    expect(readDeviceInfo(value)).toBeNull();
    expect(readGpuList(value)).toEqual({ gpus: [], selected_cuda_index: null });
    expect(readModelStatus(value)).toMatchObject({ installed: false, profiles: null, download: null, device: null });
    expect(readModelDownloadProgress(value)).toBeNull();
    expect(readTranscriptionModelStatus(value)).toMatchObject({ status: '', installed: false, files_total: 0 });
    expect(readRuntimeDiagnostics(value)).toEqual({ issues: [], checks: null });
    expect(readBackendErrorBody(value)).toEqual({ detail: null });
    expect(readUserPresets(value)).toEqual([]);
    expect(readVoiceNames(value)).toEqual([]);
    expect(readNarration(value)).toBeNull();
  });
});

describe('HealthStatus', () => {
  test('reads its fields and keeps an unknown assets state as null', () => {
    expect(readHealthStatus({ model_loaded: 1, model_loading: true, model_devices: { model_device: 'cuda:0' } })).toEqual({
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
        { index: 3, name: 'RTX', vendor: 'nvidia', vram_gb: 8, cuda_index: 0, vulkan_index: null, pytorch_cuda_available: true, capability_candidates: [] },
        { index: 2, name: '', vendor: '', vram_gb: 0, cuda_index: null, vulkan_index: null, pytorch_cuda_available: false, capability_candidates: ['pytorch_cuda'] },
      ],
    });
  });
});

describe('ModelStatus', () => {
  test('without profiles reads profiles as null and keeps the top-level installed', () => {
    expect(readModelStatus({ installed: true, loaded: true })).toMatchObject({ installed: true, loaded: true, profiles: null });
  });

  test('repairs profile entries and the download', () => {
    const status = readModelStatus({
      active_profile: 'q8_native',
      profiles: { q8_native: { installed: true, is_active: true }, f16_native: { installed: 'yes', runnable: false, detail: 'sem GPU' }, bad: 3 },
      download: { status: 'downloading', downloaded_bytes: -5, total_bytes: 'x', profiles: ['q8_native', 1], error: 4 },
      device: { type: 'cuda', label: 'NVIDIA GeForce' },
    });
    expect(status.profiles).toEqual({
      q8_native: { installed: true, runnable: true, is_active: true, path: '', detail: '' },
      f16_native: { installed: false, runnable: false, is_active: false, path: '', detail: 'sem GPU' },
    });
    expect(status.download).toMatchObject({ status: 'downloading', downloaded_bytes: 0, total_bytes: 0, profiles: ['q8_native'], error: null });
    expect(status.device).toEqual({ type: 'cuda', label: 'NVIDIA GeForce' });
  });
});

describe('RuntimeDiagnostics and error bodies', () => {
  test('keeps only issues with a code, and an object of checks', () => {
    expect(readRuntimeDiagnostics({ issues: [{ code: 'A', severity: 'warning' }, { title: 'x' }, 5], checks: { gpu: true } })).toEqual({
      issues: [{ code: 'A', severity: 'warning', title: '', message: '' }],
      checks: { gpu: true },
    });
    expect(readRuntimeDiagnostics({ checks: ['x'] }).checks).toBeNull();
  });

  test.each([
    [{ detail: 'Modelo ausente' }, { detail: 'Modelo ausente' }],
    [{ detail: { message: 'Falha ao carregar modelo de voz' } }, { detail: { message: 'Falha ao carregar modelo de voz' } }],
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
          { name: 'Ana-MV', description: 'calma', preview_file: 'Ana-MV.wav', source: 'voice_design', voice_design: { language: 'pt', attributes: { idade: 'jovem', n: 2 } } },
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

describe('Narration and GenerationResult', () => {
  const segment = (overrides: object = {}) => ({ index: 0, text: 'Olá.', file: '/outputs/s.wav', duration_seconds: 2, ...overrides });
  const narration = (overrides: object = {}) => ({ session_id: ' n-1 ', file: ' /outputs/n.wav ', segments: [segment()], ...overrides });

  test.each([
    { name: 'an empty session id', value: narration({ session_id: '  ' }) },
    { name: 'an empty file', value: narration({ file: '' }) },
    { name: 'segments that are not a list', value: narration({ segments: 'x' }) },
    { name: 'no segments', value: narration({ segments: [] }) },
    { name: 'a second segment without a file', value: narration({ segments: [segment(), segment({ file: ' ' })] }) },
    { name: 'a segment of blank text', value: narration({ segments: [segment({ text: ' \n' })] }) },
    { name: 'a segment that is not an object', value: narration({ segments: [segment(), null] }) },
  ])('is invalid with $name', ({ value }) => {
    expect(readNarration(value)).toBeNull();
  });

  test('repairs indices, durations and times', () => {
    const read = readNarration(
      narration({
        segments: [segment({ index: undefined }), segment({ index: -3 }), segment({ index: 4.7, duration_seconds: -1 }), segment({ index: 'x', duration_seconds: 'y' })],
        created_at: 'ontem',
        updated_at: 12,
      }),
    );
    expect(read?.segments.map(({ index, duration_seconds }) => [index, duration_seconds])).toEqual([
      [0, 2],
      [0, 2],
      [4, 0],
      [3, 0],
    ]);
    expect(read).toMatchObject({ session_id: 'n-1', file: '/outputs/n.wav', created_at: 0, updated_at: 12, url: 'http://localhost:8000/outputs/n.wav' });
  });

  test.each([
    { name: 'an invalid narration', value: { file: 'a.wav', narration: narration({ segments: [] }) }, error: 'O backend retornou uma narração inválida.' },
    { name: 'a blank file', value: { file: '   ' }, error: 'O backend não retornou o arquivo de áudio gerado.' },
    { name: 'no file', value: 'not an object', error: 'O backend não retornou o arquivo de áudio gerado.' },
  ])('a generation reply with $name fails', ({ value, error }) => {
    expect(() => readGenerationResult(value)).toThrow(error);
  });

  test('the narration’s file wins over the reply’s own', () => {
    expect(readGenerationResult({ file: 'x.wav', narration: narration() })).toMatchObject({ file: '/outputs/n.wav', url: 'http://localhost:8000/outputs/n.wav' });
    expect(readGenerationResult({ file: ' http://127.0.0.1:9/outputs/a.wav ' })).toEqual({
      file: 'http://127.0.0.1:9/outputs/a.wav',
      narration: null,
      url: 'http://127.0.0.1:9/outputs/a.wav',
    });
  });
});
