// Values of the status panel derived from the page's state.

import type { ModelDevices } from '../lib/backendRecords';
import type { RuntimeDownloadProgress } from './backendStartup';
import { formatBytes } from '../models/formatBytes';
import { describeModelDevice } from '../models/modelDevices';
import { runtimeDownloadFigures } from './startupState';

export function modelLabel(modelDevices: ModelDevices | null, modelLoaded: boolean): string {
  const described = modelDevices ? describeModelDevice(modelDevices.model_device) : '';
  if (described !== '') return described;
  return modelLoaded ? 'Carregado' : 'Não carregado';
}

export interface RuntimeDownloadBox {
  show: boolean;
  message: string;
  counters: string | null;
  totalBytes: number;
  percent: number;
}

export function runtimeDownloadBox(progress: RuntimeDownloadProgress | null, retrying: boolean): RuntimeDownloadBox {
  const { downloaded, total, percent } = runtimeDownloadFigures(progress);
  const recorded = typeof progress?.message === 'string' ? progress.message : '';
  const message = recorded || (retrying ? 'Preparando download do backend local.' : '');
  const counters =
    total > 0 ? `${formatBytes(downloaded)} / ${formatBytes(total)}` : downloaded > 0 ? formatBytes(downloaded) : null;
  return { show: retrying || progress !== null, message, counters, totalBytes: total, percent };
}
