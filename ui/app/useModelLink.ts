// The page's whole link to the backend's models: the models themselves and
// the polls that keep them current.

import { useBackendPolls } from './useBackendPolls';
import { useModels, type ModelsOptions } from '../models/useModels';

export interface ModelLinkOptions extends ModelsOptions {
  setBackendOnline: (online: boolean) => void;
  refreshDiagnostics: () => Promise<void>;
}

export function useModelLink(options: ModelLinkOptions) {
  const link = useModels(options);
  const { models, downloads, switching, transcription } = link;
  useBackendPolls({
    client: options.client,
    backendOnline: options.backendOnline,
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
  return link;
}
