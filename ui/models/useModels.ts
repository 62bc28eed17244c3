// The page's models: the profiles and their readiness, downloads and the
// model dialog, switching and the GPU, and the transcription model.

import type { ModelProfilesOptions } from './useModelProfiles';
import { useModelDownloads } from './useModelDownloads';
import { useModelProfiles } from './useModelProfiles';
import { useModelSwitching } from './useModelSwitching';
import { useTranscriptionModel } from './useTranscriptionModel';

export interface ModelsOptions extends ModelProfilesOptions {
  backendOnline: boolean | null;
}

export function useModels(options: ModelsOptions) {
  const { client, mode, setPageMessage, backendOnline } = options;
  const models = useModelProfiles(options);
  const downloads = useModelDownloads({ client, mode, models, setPageMessage });
  const switching = useModelSwitching({ client, models, openModelDialog: downloads.openModelDialog, setPageMessage });
  const transcription = useTranscriptionModel({ client, backendOnline, mode, setPageMessage });
  return { models, downloads, switching, transcription };
}

export type Models = ReturnType<typeof useModels>;
