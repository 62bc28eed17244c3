// The record a model download shows before the backend's first answer, and
// which profiles a retry asks for again.

import type { ModelDownloadProgress } from '../lib/backendRecords';
import { getModelProfileLabel, isModelProfileId, type ModelProfileId } from '../lib/modelProfiles';

const RESUMABLE_STATUSES = ['paused', 'cancelled'];

export function provisionalDownloadRecord(
  profile: ModelProfileId,
  current: ModelDownloadProgress | null,
  entryPath: string,
): ModelDownloadProgress {
  const previous = current?.profile === profile ? current : null;
  const resuming = previous !== null && (RESUMABLE_STATUSES.includes(previous.status) || previous.downloaded_bytes > 0);
  return {
    status: 'downloading',
    profile,
    profiles: [],
    profile_label: getModelProfileLabel(profile),
    downloaded_bytes: previous?.downloaded_bytes ?? 0,
    total_bytes: previous?.total_bytes ?? 0,
    files_completed: previous?.files_completed ?? 0,
    files_total: previous?.files_total ?? 0,
    current_file: previous?.current_file ?? null,
    message: resuming ? 'Aguarde, retomando download do modelo.' : 'Aguarde, iniciando download do modelo.',
    error: null,
    target_path: previous ? previous.target_path : entryPath,
  };
}

// The profiles of a download, known ids once each in their order.
export function downloadProfiles(download: ModelDownloadProgress | null): ModelProfileId[] {
  if (!download) return [];
  const ids = download.profiles.length > 0 ? download.profiles : download.profile.split(',');
  return [...new Set(ids.filter(isModelProfileId))];
}

export function isDownloadOfProfile(download: ModelDownloadProgress | null, profile: string): boolean {
  return downloadProfiles(download).includes(profile as ModelProfileId);
}
