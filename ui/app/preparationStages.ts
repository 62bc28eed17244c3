// How far the local resources have got: four stages recomputed from the
// page's state on every render, and the one action that needs the user.

export type StageId = 'runtime' | 'payload' | 'model' | 'transcription';
export type StageState = 'ready' | 'active' | 'error' | 'pending' | 'optional';

export interface PreparationStage {
  id: StageId;
  label: string;
  state: StageState;
  message: string;
  // only on some active stages
  progress?: number;
}

export interface PreparationInput {
  backendOnline: boolean | null;
  backendStarting: boolean;
  startupError: boolean;
  runtimeArtifact?: string | null;
  runtimeDownloadStatus?: string | null;
  runtimeProgress: number;
  modelRequired: boolean;
  modelInstalled: boolean;
  modelLoaded: boolean;
  modelLoading: boolean;
  modelDownloadStatus?: string | null;
  modelProgress: number;
  transcriptionRequired: boolean;
  transcriptionInstalled: boolean;
  transcriptionDownloadStatus?: string | null;
  transcriptionProgress: number;
}

const ACTIVE_STATUSES: readonly string[] = [
  'starting',
  'downloading',
  'retrying',
  'copying',
  'validating',
  'installing',
  'loading',
];

// The host's and the backend's records come as they were sent: anything but
// a text counts as no status.
const lowerText = (value: unknown) => (typeof value === 'string' ? value.toLowerCase() : '');
const isActiveStatus = (status: unknown) => ACTIVE_STATUSES.includes(lowerText(status));
const isErrorStatus = (status: unknown) => lowerText(status) === 'error';

const OPTIONAL = 'Opcional neste modo.';

function stage(id: StageId, label: string, state: StageState, message: string, progress?: number): PreparationStage {
  return progress === undefined ? { id, label, state, message } : { id, label, state, message, progress };
}

function runtimeStage(
  input: PreparationInput,
  runtimeStarting: boolean,
  payloadStarting: boolean,
  payloadFailed: boolean,
) {
  const make = (state: StageState, message: string, progress?: number) =>
    stage('runtime', 'Motor local', state, message, progress);
  const offlineAndIdle = input.backendOnline === false && !input.backendStarting;
  if ((input.startupError || offlineAndIdle) && !payloadFailed)
    return make('error', 'Não foi possível preparar o motor local.');
  if (input.backendOnline === true || payloadStarting || payloadFailed) return make('ready', 'Motor local pronto.');
  if (runtimeStarting || isActiveStatus(input.runtimeDownloadStatus)) {
    return make('active', 'Baixando e verificando o motor local...', input.runtimeProgress);
  }
  return make('pending', 'Aguardando o motor local.');
}

function payloadStage(input: PreparationInput, payloadStarting: boolean, payloadFailed: boolean) {
  const make = (state: StageState, message: string, progress?: number) =>
    stage('payload', 'Atualização interna', state, message, progress);
  if (payloadFailed) return make('error', 'A atualização interna não pôde ser aplicada.');
  if (payloadStarting) return make('active', 'Aplicando a atualização interna...', input.runtimeProgress);
  if (input.backendOnline === true) return make('ready', 'Atualização interna pronta.');
  if (input.startupError) return make('pending', 'Aguardando o motor local.');
  return make('pending', 'Aguardando verificação.');
}

function modelStage(input: PreparationInput) {
  const make = (state: StageState, message: string, progress?: number) =>
    stage('model', 'Voz local', state, message, progress);
  if (!input.modelRequired) return make('optional', OPTIONAL);
  if (isErrorStatus(input.modelDownloadStatus)) return make('error', 'O modelo de voz precisa ser reparado.');
  if (input.modelLoaded) return make('ready', 'Modelo de voz pronto.');
  if (input.modelLoading || isActiveStatus(input.modelDownloadStatus)) {
    const message = input.modelLoading ? 'Carregando o modelo de voz...' : 'Baixando e verificando o modelo de voz...';
    return make('active', message, input.modelProgress);
  }
  if (input.modelInstalled) return make('ready', 'Modelo instalado e pronto para carregar ao usar.');
  return make('pending', 'Escolha uma qualidade para baixar.');
}

function transcriptionStage(input: PreparationInput) {
  const make = (state: StageState, message: string, progress?: number) =>
    stage('transcription', 'Transcrição', state, message, progress);
  if (!input.transcriptionRequired) return make('optional', OPTIONAL);
  if (isErrorStatus(input.transcriptionDownloadStatus))
    return make('error', 'A transcrição local precisa ser reparada.');
  if (input.transcriptionInstalled) return make('ready', 'Transcrição local pronta.');
  if (isActiveStatus(input.transcriptionDownloadStatus)) {
    return make('active', 'Baixando e verificando a transcrição...', input.transcriptionProgress);
  }
  return make('pending', 'Disponível quando você solicitar.');
}

export function buildPreparationStages(input: PreparationInput): PreparationStage[] {
  const codePayload = lowerText(input.runtimeArtifact) === 'backend_code';
  const runtimeStarting = input.backendStarting && !codePayload;
  const payloadStarting = input.backendStarting && codePayload;
  const payloadFailed = codePayload && isErrorStatus(input.runtimeDownloadStatus);
  return [
    runtimeStage(input, runtimeStarting, payloadStarting, payloadFailed),
    payloadStage(input, payloadStarting, payloadFailed),
    modelStage(input),
    transcriptionStage(input),
  ];
}

export type OverallState = 'ready' | 'active' | 'error' | 'pending';

export function overallStageState(stages: PreparationStage[]): OverallState {
  if (stages.some((s) => s.state === 'error')) return 'error';
  if (stages.some((s) => s.state === 'active')) return 'active';
  if (stages.every((s) => s.state === 'ready' || s.state === 'optional')) return 'ready';
  return 'pending';
}

export interface StageAction {
  id: StageId;
  label: string;
}

// The first stage in error, else the first pending runtime or model stage.
export function stageAction(stages: PreparationStage[]): StageAction | null {
  const failed = stages.find((s) => s.state === 'error');
  if (failed) return { id: failed.id, label: 'Tentar esta etapa' };
  const waiting = stages.find((s) => s.state === 'pending' && (s.id === 'runtime' || s.id === 'model'));
  if (!waiting) return null;
  return { id: waiting.id, label: waiting.id === 'model' ? 'Escolher qualidade' : 'Preparar agora' };
}

// The filled share of a stage's bar, in percent.
export const barPercent = (progress: number) => (Number.isFinite(progress) ? Math.min(100, Math.max(0, progress)) : 0);
