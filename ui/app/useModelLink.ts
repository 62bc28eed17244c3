// The page's whole link to the backend's models: profiles and readiness,
// downloads and the model dialog, switching and the GPU, the transcription
// model, and the polls that keep them current.

import type { Dispatch, SetStateAction } from 'react';

import type { AppMode } from '../lib/appModes';
import type { BackendClient } from '../lib/backendClient';
import type { ModelProfileId } from '../lib/modelProfiles';
import { useBackendPolls } from './useBackendPolls';
import { useModelDownloads } from '../models/useModelDownloads';
import { useModelProfiles } from '../models/useModelProfiles';
import { useModelSwitching } from '../models/useModelSwitching';
import { useTranscriptionModel } from '../models/useTranscriptionModel';

export interface ModelLinkOptions {
  client: BackendClient;
  mode: AppMode;
  selectedProfile: ModelProfileId;
  setSelectedProfile: (profile: ModelProfileId) => void;
  setPageMessage: Dispatch<SetStateAction<string | null>>;
  backendOnline: boolean | null;
  setBackendOnline: (online: boolean) => void;
  refreshDiagnostics: () => Promise<void>;
}

export function useModelLink(options: ModelLinkOptions) {
  const { client, mode, setPageMessage, backendOnline } = options;
  const models = useModelProfiles(options);
  const downloads = useModelDownloads({ client, mode, models, setPageMessage });
  const switching = useModelSwitching({ client, models, openModelDialog: downloads.openModelDialog, setPageMessage });
  const transcription = useTranscriptionModel({ client, backendOnline, mode, setPageMessage });
  useBackendPolls({
    client,
    backendOnline,
    setBackendOnline: options.setBackendOnline,
    models,
    applyGpuList: switching.applyGpuList,
    modelRequestBusy: downloads.busy,
    pollModelDownloadProgress: downloads.pollModelDownloadProgress,
    transcriptionStatus: transcription.transcriptionStatus,
    isTranscriptionDownloadRunning: transcription.isTranscriptionDownloadRunning,
    applyTranscriptionStatus: transcription.applyTranscriptionStatus,
    refreshDiagnostics: options.refreshDiagnostics,
  });
  return { models, downloads, switching, transcription };
}

export type ModelLink = ReturnType<typeof useModelLink>;
