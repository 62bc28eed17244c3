// The page's timers that keep its picture of the backend current: the
// status poll for the page's whole life, and the model download, the
// transcription and the diagnostics polls while their conditions hold.

import { useEffect, useRef } from 'react';

import { BACKEND_ADDRESS_EVENTS, knownBackendAddress } from '../lib/backendAddress';
import type { BackendClient } from '../lib/backendClient';
import type { GpuList, TranscriptionModelStatus } from '../lib/backendRecords';
import { startPoll } from './polling';
import { readBackendStatus } from './statusPoll';
import { readTranscriptionStatus } from '../models/transcriptionModel';
import type { ModelProfiles } from '../models/useModelProfiles';

export const STATUS_POLL_MS = 5000;
export const MODEL_DOWNLOAD_POLL_MS = 1000;
export const TRANSCRIPTION_POLL_MS = 1200;
export const DIAGNOSTICS_POLL_MS = 10_000;

export interface BackendPollsOptions {
  client: BackendClient;
  backendOnline: boolean | null;
  setBackendOnline: (online: boolean) => void;
  models: Pick<
    ModelProfiles,
    'current' | 'applyStatus' | 'applyHealth' | 'setDevice' | 'setModelDevices' | 'downloadActive'
  >;
  applyGpuList: (list: GpuList) => void;
  // a preparation or download request of the model dialog is running
  modelRequestBusy: boolean;
  pollModelDownloadProgress: () => Promise<void>;
  transcriptionStatus: TranscriptionModelStatus | null;
  isTranscriptionDownloadRunning: boolean;
  applyTranscriptionStatus: (status: TranscriptionModelStatus) => void;
  refreshDiagnostics: () => Promise<void>;
}

export function useBackendPolls(options: BackendPollsOptions) {
  // The timers call the newest handlers, not those of the render that
  // started them.
  const latest = useRef(options);
  latest.current = options;
  const lastModelStatusText = useRef<string | null>(null);
  const { client, backendOnline, modelRequestBusy, isTranscriptionDownloadRunning } = options;

  useEffect(
    () =>
      startPoll({
        periodMs: STATUS_POLL_MS,
        // Nothing is asked before the start has answered, and the start's
        // answer makes the last reading stale.
        runAgainOn: BACKEND_ADDRESS_EVENTS,
        run: async () => {
          if (knownBackendAddress() === null) return;
          const downloadAsked = latest.current.models.current().model.download;
          const reading = await readBackendStatus(client);
          const { setBackendOnline, models, applyGpuList } = latest.current;
          if (!reading) {
            setBackendOnline(false);
            return;
          }
          if (reading.device) models.setDevice(reading.device);
          if (reading.gpus) applyGpuList(reading.gpus);
          if (!reading.health) {
            setBackendOnline(false);
            return;
          }
          models.setModelDevices(reading.health.model_devices);
          setBackendOnline(true);
          if (!reading.modelStatus) {
            models.applyHealth(reading.health);
          } else if (reading.modelStatus.text !== lastModelStatusText.current) {
            lastModelStatusText.current = reading.modelStatus.text;
            models.applyStatus(reading.modelStatus.status, undefined, downloadAsked);
          }
        },
      }),
    [client],
  );

  const downloadPolling = options.models.downloadActive && !modelRequestBusy;
  useEffect(() => {
    if (!downloadPolling) return;
    return startPoll({ periodMs: MODEL_DOWNLOAD_POLL_MS, run: () => latest.current.pollModelDownloadProgress() });
  }, [downloadPolling]);

  const transcriptionPolling = backendOnline === true && isTranscriptionDownloadRunning;
  const transcriptionState = options.transcriptionStatus?.status;
  useEffect(() => {
    if (!transcriptionPolling) return;
    return startPoll({
      periodMs: TRANSCRIPTION_POLL_MS,
      run: async () => latest.current.applyTranscriptionStatus(await readTranscriptionStatus(client)),
    });
  }, [transcriptionPolling, transcriptionState, backendOnline, client]);

  const diagnosticsPolling = backendOnline === true;
  useEffect(() => {
    if (!diagnosticsPolling) return;
    return startPoll({ periodMs: DIAGNOSTICS_POLL_MS, run: () => latest.current.refreshDiagnostics() });
  }, [diagnosticsPolling]);
}
