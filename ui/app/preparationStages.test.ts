import { describe, expect, test } from 'vitest';

import {
  barPercent,
  buildPreparationStages,
  overallStageState,
  stageAction,
  type PreparationInput,
  type PreparationStage,
  type StageId,
} from './preparationStages';
import { isStartupError, runtimeDownloadFigures } from './startupState';

// Nothing known yet, in a local mode, with no model and no transcription activity.
const unknown: PreparationInput = {
  backendOnline: null,
  backendStarting: false,
  startupError: false,
  runtimeProgress: 0,
  modelRequired: true,
  modelInstalled: false,
  modelLoaded: false,
  modelLoading: false,
  modelProgress: 0,
  transcriptionRequired: false,
  transcriptionInstalled: false,
  transcriptionProgress: 0,
};
const online: Partial<PreparationInput> = { backendOnline: true };
const loaded: Partial<PreparationInput> = { backendOnline: true, modelInstalled: true, modelLoaded: true };

const stagesOf = (overrides: Partial<PreparationInput>) => buildPreparationStages({ ...unknown, ...overrides });
const byId = (stages: PreparationStage[], id: StageId) => stages.find((s) => s.id === id)!;
const pick = (overrides: Partial<PreparationInput>, id: StageId) => {
  const { state, message, progress } = byId(stagesOf(overrides), id);
  return progress === undefined ? [state, message] : [state, message, progress];
};

describe('buildPreparationStages', () => {
  test('always gives the four stages in order with their labels', () => {
    expect(stagesOf({}).map((s) => [s.id, s.label])).toEqual([
      ['runtime', 'Motor local'],
      ['payload', 'Atualização interna'],
      ['model', 'Voz local'],
      ['transcription', 'Transcrição'],
    ]);
  });

  test.each<[string, Partial<PreparationInput>, unknown[]]>([
    ['a held start-up issue', { startupError: true }, ['error', 'Não foi possível preparar o motor local.']],
    ['offline with nothing starting', { backendOnline: false }, ['error', 'Não foi possível preparar o motor local.']],
    [
      'offline while starting',
      { backendOnline: false, backendStarting: true, runtimeProgress: 40 },
      ['active', 'Baixando e verificando o motor local...', 40],
    ],
    ['online', online, ['ready', 'Motor local pronto.']],
    [
      'online with a start-up error',
      { backendOnline: true, startupError: true },
      ['error', 'Não foi possível preparar o motor local.'],
    ],
    [
      'a code payload being applied',
      { backendStarting: true, runtimeArtifact: 'backend_code' },
      ['ready', 'Motor local pronto.'],
    ],
    [
      'a failed code payload while offline',
      { backendOnline: false, startupError: true, runtimeArtifact: 'backend_code', runtimeDownloadStatus: 'error' },
      ['ready', 'Motor local pronto.'],
    ],
    [
      'the artifact in capitals',
      { backendStarting: true, runtimeArtifact: 'BACKEND_CODE' },
      ['ready', 'Motor local pronto.'],
    ],
    [
      'a runtime download running',
      { runtimeDownloadStatus: 'Downloading', runtimeProgress: 12.5 },
      ['active', 'Baixando e verificando o motor local...', 12.5],
    ],
    [
      'a runtime start',
      { backendStarting: true, runtimeArtifact: 'runtime', runtimeProgress: 0 },
      ['active', 'Baixando e verificando o motor local...', 0],
    ],
    [
      'a completed runtime record, nothing starting',
      { runtimeDownloadStatus: 'completed' },
      ['pending', 'Aguardando o motor local.'],
    ],
    ['nothing known', {}, ['pending', 'Aguardando o motor local.']],
  ])('runtime stage: %s', (_, overrides, expected) => {
    expect(pick(overrides, 'runtime')).toEqual(expected);
  });

  test.each<[string, Partial<PreparationInput>, unknown[]]>([
    [
      'a failed code payload',
      { runtimeArtifact: 'backend_code', runtimeDownloadStatus: 'ERROR' },
      ['error', 'A atualização interna não pôde ser aplicada.'],
    ],
    [
      'a failed runtime download',
      { runtimeArtifact: 'runtime', runtimeDownloadStatus: 'error' },
      ['pending', 'Aguardando verificação.'],
    ],
    [
      'a code payload being applied',
      { backendStarting: true, runtimeArtifact: 'backend_code', runtimeProgress: 75 },
      ['active', 'Aplicando a atualização interna...', 75],
    ],
    ['online', online, ['ready', 'Atualização interna pronta.']],
    ['a held start-up issue', { startupError: true }, ['pending', 'Aguardando o motor local.']],
    ['nothing known', {}, ['pending', 'Aguardando verificação.']],
  ])('payload stage: %s', (_, overrides, expected) => {
    expect(pick(overrides, 'payload')).toEqual(expected);
  });

  test.each<[string, Partial<PreparationInput>, unknown[]]>([
    ['a cloud mode', { modelRequired: false, modelDownloadStatus: 'error' }, ['optional', 'Opcional neste modo.']],
    [
      'a failed download',
      { modelLoaded: true, modelDownloadStatus: 'error' },
      ['error', 'O modelo de voz precisa ser reparado.'],
    ],
    ['loaded', { modelLoaded: true, modelLoading: true }, ['ready', 'Modelo de voz pronto.']],
    [
      'loading',
      { modelInstalled: true, modelLoading: true, modelProgress: 30 },
      ['active', 'Carregando o modelo de voz...', 30],
    ],
    [
      'loading while downloading',
      { modelLoading: true, modelDownloadStatus: 'downloading' },
      ['active', 'Carregando o modelo de voz...', 0],
    ],
    [
      'downloading in capitals',
      { modelDownloadStatus: 'DOWNLOADING', modelProgress: 64 },
      ['active', 'Baixando e verificando o modelo de voz...', 64],
    ],
    [
      'validating',
      { modelDownloadStatus: 'validating', modelProgress: 100 },
      ['active', 'Baixando e verificando o modelo de voz...', 100],
    ],
    [
      'paused and installed',
      { modelInstalled: true, modelDownloadStatus: 'paused' },
      ['ready', 'Modelo instalado e pronto para carregar ao usar.'],
    ],
    ['cancelled and missing', { modelDownloadStatus: 'cancelled' }, ['pending', 'Escolha uma qualidade para baixar.']],
    ['missing', {}, ['pending', 'Escolha uma qualidade para baixar.']],
  ])('model stage: %s', (_, overrides, expected) => {
    expect(pick(overrides, 'model')).toEqual(expected);
  });

  test.each<[string, Partial<PreparationInput>, unknown[]]>([
    ['nothing asked', { transcriptionDownloadStatus: 'error' }, ['optional', 'Opcional neste modo.']],
    [
      'failed',
      { transcriptionRequired: true, transcriptionInstalled: true, transcriptionDownloadStatus: 'Error' },
      ['error', 'A transcrição local precisa ser reparada.'],
    ],
    [
      'installed',
      { transcriptionRequired: true, transcriptionInstalled: true, transcriptionDownloadStatus: 'installing' },
      ['ready', 'Transcrição local pronta.'],
    ],
    [
      'downloading',
      { transcriptionRequired: true, transcriptionDownloadStatus: 'downloading', transcriptionProgress: 50 },
      ['active', 'Baixando e verificando a transcrição...', 50],
    ],
    [
      'queued',
      { transcriptionRequired: true, transcriptionDownloadStatus: 'queued', transcriptionProgress: 0 },
      ['pending', 'Disponível quando você solicitar.'],
    ],
  ])('transcription stage: %s', (_, overrides, expected) => {
    expect(pick(overrides, 'transcription')).toEqual(expected);
  });

  test('statuses that are not texts count as none', () => {
    const odd = {
      runtimeArtifact: 5,
      runtimeDownloadStatus: { status: 'error' },
      modelDownloadStatus: null,
    } as unknown as Partial<PreparationInput>;
    expect(stagesOf(odd).map((s) => s.state)).toEqual(['pending', 'pending', 'pending', 'optional']);
  });
});

describe('overallStageState and the action of the panel', () => {
  test.each<[string, Partial<PreparationInput>, string, unknown]>([
    ['online with the model loaded', loaded, 'ready', null],
    ['a cloud mode with the model missing', { backendOnline: true, modelRequired: false }, 'ready', null],
    ['a held start-up issue', { startupError: true }, 'error', { id: 'runtime', label: 'Tentar esta etapa' }],
    [
      'a failed code payload',
      { runtimeArtifact: 'backend_code', runtimeDownloadStatus: 'error', backendOnline: false },
      'error',
      { id: 'payload', label: 'Tentar esta etapa' },
    ],
    ['nothing known', {}, 'pending', { id: 'runtime', label: 'Preparar agora' }],
    ['online with no model', online, 'pending', { id: 'model', label: 'Escolher qualidade' }],
    [
      'the runtime starting with no model',
      { backendStarting: true },
      'active',
      { id: 'model', label: 'Escolher qualidade' },
    ],
    ['a model downloading', { backendOnline: true, modelDownloadStatus: 'downloading' }, 'active', null],
    [
      'a failed transcription, all else fine',
      { ...loaded, transcriptionRequired: true, transcriptionDownloadStatus: 'error' },
      'error',
      { id: 'transcription', label: 'Tentar esta etapa' },
    ],
    [
      'a queued transcription',
      { ...loaded, transcriptionRequired: true, transcriptionDownloadStatus: 'queued' },
      'pending',
      null,
    ],
  ])('%s', (_, overrides, overall, action) => {
    const stages = stagesOf(overrides);
    expect(overallStageState(stages)).toBe(overall);
    expect(stageAction(stages)).toEqual(action);
  });

  test.each([
    [150, 100],
    [-20, 0],
    [42.5, 42.5],
    [Number.NaN, 0],
  ])('a progress of %s fills %s percent of the bar', (progress, percent) => {
    expect(barPercent(progress)).toBe(percent);
  });
});

describe('the start-up values', () => {
  test.each<[string, Parameters<typeof isStartupError>, boolean]>([
    ['an issue is held', [{ code: 'X', severity: 'error', title: '', message: '' }, true, true], true],
    ['offline, nothing starting', [null, false, false], true],
    ['offline while starting', [null, false, true], false],
    ['not known yet', [null, null, false], false],
  ])('start-up error when %s', (_, args, expected) => {
    expect(isStartupError(...args)).toBe(expected);
  });

  test.each([
    [null, { downloaded: 0, total: 0, percent: 0 }],
    [
      { downloaded_bytes: 25, total_bytes: 100 },
      { downloaded: 25, total: 100, percent: 25 },
    ],
    [
      { downloaded_bytes: 5_242_880, total_bytes: null },
      { downloaded: 5_242_880, total: 0, percent: 0 },
    ],
    [
      { downloaded_bytes: 300, total_bytes: 200 },
      { downloaded: 300, total: 200, percent: 100 },
    ],
    [
      { downloaded_bytes: 'x', total_bytes: -5 },
      { downloaded: 0, total: -5, percent: 0 },
    ],
  ])('runtime figures of %o', (record, figures) => {
    expect(runtimeDownloadFigures(record as never)).toEqual(figures);
  });
});
