// The shell's mirror of the backend's model state, and how every model
// status read brings it in line. Object values are kept as they were when
// a status repeats them, so that a repeated status changes nothing.

import type {
  DeviceInfo,
  ModelDevices,
  ModelDownloadProgress,
  ModelProfileStatus,
  ModelStatus,
} from '../lib/backendRecords';
import { MODEL_PROFILES, isModelProfileId, type ModelProfileId } from '../lib/modelProfiles';

export interface ModelState {
  profiles: Record<string, ModelProfileStatus> | null;
  // null until known
  installed: boolean | null;
  loaded: boolean;
  loading: boolean;
  download: ModelDownloadProgress | null;
  device: DeviceInfo | null;
  modelDevices: ModelDevices | null;
}

export const INITIAL_MODEL_STATE: ModelState = {
  profiles: null,
  installed: null,
  loaded: false,
  loading: false,
  download: null,
  device: null,
  modelDevices: null,
};

// Both profiles are offered, in their order.
export const visibleModelProfiles = MODEL_PROFILES;

export const isProfileEnabled = (id: string): id is ModelProfileId => isModelProfileId(id);

const ACTIVE_DOWNLOAD_STATUSES = ['downloading', 'validating', 'installing'];

export function isDownloadActive(download: ModelDownloadProgress | null): boolean {
  return download !== null && ACTIVE_DOWNLOAD_STATUSES.includes(download.status);
}

export function downloadPercent(download: ModelDownloadProgress | null): number {
  if (!download || !(download.total_bytes > 0)) return 0;
  const percent = (download.downloaded_bytes / download.total_bytes) * 100;
  return Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : 0;
}

export function usesCudaBackend(text: string): boolean {
  return /^cuda/i.test(text);
}

export function sameJson(a: unknown, b: unknown): boolean {
  return a === b || JSON.stringify(a) === JSON.stringify(b);
}

// The old value when the new one has the same JSON text.
export function keepIfSame<T>(current: T, next: T): T {
  return sameJson(current, next) ? current : next;
}

const normalizedPath = (path: string) => path.replace(/\\/g, '/').trim().toLowerCase();

export function profileEntry(profiles: ModelState['profiles'], profile: string): ModelProfileStatus | null {
  return profiles && Object.hasOwn(profiles, profile) ? profiles[profile] : null;
}

// The status speaks of the profile: it is the active one, or its folder is
// the folder of the loaded model.
export function statusMatchesProfile(status: ModelStatus, profile: string): boolean {
  if (status.active_profile === profile) return true;
  const entryPath = normalizedPath(profileEntry(status.profiles, profile)?.path ?? '');
  return entryPath !== '' && entryPath === normalizedPath(status.model_path);
}

// Installed and runnable as the status says them for one profile: its entry,
// or the status's own `installed` (and runnable) without one.
export function profileReadiness(status: ModelStatus, profile: string): { installed: boolean; runnable: boolean } {
  const entry = profileEntry(status.profiles, profile);
  return entry
    ? { installed: entry.installed, runnable: entry.runnable }
    : { installed: status.installed, runnable: true };
}

export interface AppliedModelStatus {
  state: ModelState;
  // the profile the status was applied for: the given one, or the backend's
  // active profile when it was adopted
  profile: ModelProfileId;
  usesCuda: boolean;
  // installed, runnable, loaded and not loading: a model-load error is over
  modelReady: boolean;
}

export function applyModelStatus(
  state: ModelState,
  status: ModelStatus,
  given: ModelProfileId,
  profileChosenByHand: boolean,
): AppliedModelStatus {
  const active = status.active_profile;
  const adopt =
    isModelProfileId(active) &&
    active !== given &&
    !profileChosenByHand &&
    profileEntry(status.profiles, active)?.installed === true;
  const profile = adopt ? active : given;
  const matches = statusMatchesProfile(status, profile);
  const { installed, runnable } = profileReadiness(status, profile);
  const loaded = status.loaded && matches;
  const next: ModelState = {
    profiles: keepIfSame(state.profiles, status.profiles),
    installed,
    loaded,
    loading: status.loading,
    download: status.download ? keepIfSame(state.download, status.download) : state.download,
    device: status.device ? keepIfSame(state.device, status.device) : state.device,
    modelDevices: status.model_devices ? keepIfSame(state.modelDevices, status.model_devices) : state.modelDevices,
  };
  return {
    state: sameJson(state, next) ? state : next,
    profile,
    usesCuda: usesCudaBackend(status.active_ggml_backend),
    modelReady: installed && runnable && loaded && !status.loading,
  };
}

export function selectedModelMissing(state: ModelState, profile: string): boolean {
  const entry = profileEntry(state.profiles, profile);
  return entry ? entry.installed === false : state.installed === false;
}

export function backendActiveProfile(profiles: ModelState['profiles']): ModelProfileId | null {
  const active = Object.entries(profiles ?? {}).find(([, entry]) => entry.is_active);
  return active && isModelProfileId(active[0]) ? active[0] : null;
}

export function missingProfiles(profiles: ModelState['profiles']): ModelProfileId[] {
  return visibleModelProfiles
    .map((profile) => profile.id)
    .filter((id) => profileEntry(profiles, id)?.installed !== true);
}
