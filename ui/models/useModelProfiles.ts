// The page's side of the model profiles: the selection (held by the page's
// owner), the mirror of the backend's model state that every status read
// updates, the compute back end, and the readiness check of the local modes.
// Asynchronous steps read the newest values from refs, so that a status
// read while the user changed the selection applies to the new selection.

import { useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import { isLocalMode, type AppMode } from '../lib/appModes';
import type { BackendClient } from '../lib/backendClient';
import type { DeviceInfo, HealthStatus, ModelDevices, ModelDownloadProgress, ModelStatus } from '../lib/backendRecords';
import { CUDA_BACKEND } from './gpuChoice';
import { checkModelReadiness as checkReadiness, type ModelReadiness } from './modelReadiness';
import { getModelProfileLabel, isModelLoadError, type ModelProfileId } from '../lib/modelProfiles';
import {
  INITIAL_MODEL_STATE,
  applyModelStatus,
  backendActiveProfile,
  downloadPercent,
  isDownloadActive,
  keepIfSame,
  missingProfiles,
  profileEntry,
  selectedModelMissing,
  type ModelState,
} from './modelState';

export interface ModelProfilesOptions {
  client: BackendClient;
  mode: AppMode;
  selectedProfile: ModelProfileId;
  setSelectedProfile: (profile: ModelProfileId) => void;
  setPageMessage: Dispatch<SetStateAction<string | null>>;
}

export type ModelFlags = Partial<Pick<ModelState, 'installed' | 'loaded' | 'loading'>>;

export function useModelProfiles({
  client,
  mode,
  selectedProfile,
  setSelectedProfile,
  setPageMessage,
}: ModelProfilesOptions) {
  const [model, setModel] = useState<ModelState>(INITIAL_MODEL_STATE);
  const modelRef = useRef(model);
  const selectedRef = useRef(selectedProfile);
  selectedRef.current = selectedProfile;
  const chosenByHand = useRef(false);
  const [ggmlBackend, setGgmlBackend] = useState('');
  const ggmlRef = useRef(ggmlBackend);

  const commit = useCallback((next: ModelState) => {
    if (next === modelRef.current) return;
    modelRef.current = next;
    setModel(next);
  }, []);

  // Stable whatever the owner passes, so that effects built on it do not rerun.
  const ownerSelect = useRef(setSelectedProfile);
  ownerSelect.current = setSelectedProfile;
  const selectProfile = useCallback((profile: ModelProfileId) => {
    selectedRef.current = profile;
    ownerSelect.current(profile);
  }, []);

  // Returns the profile the status was applied for (the backend's active
  // profile when it was adopted). A download record that reached the page
  // after the status was asked for (`downloadAsked`: the record it had then)
  // is newer than the status's own, which would set the progress back.
  const applyStatus = useCallback(
    (
      status: ModelStatus,
      profile: ModelProfileId = selectedRef.current,
      downloadAsked: ModelDownloadProgress | null = modelRef.current.download,
    ): ModelProfileId => {
      const taken = modelRef.current.download === downloadAsked ? status : { ...status, download: null };
      const applied = applyModelStatus(modelRef.current, taken, profile, chosenByHand.current);
      commit(applied.state);
      if (applied.profile !== profile) selectProfile(applied.profile);
      if (applied.modelReady) setPageMessage((message) => (isModelLoadError(message) ? null : message));
      if (applied.usesCuda && ggmlRef.current !== CUDA_BACKEND) {
        ggmlRef.current = CUDA_BACKEND;
        setGgmlBackend(CUDA_BACKEND);
      }
      return applied.profile;
    },
    [commit, selectProfile, setPageMessage],
  );

  const setModelFlags = useCallback(
    (flags: ModelFlags) => {
      const current = modelRef.current;
      const changed = (Object.keys(flags) as (keyof ModelFlags)[]).some((key) => flags[key] !== current[key]);
      if (changed) commit({ ...current, ...flags });
    },
    [commit],
  );

  // A health answer in place of a model status.
  const applyHealth = useCallback(
    (health: HealthStatus) =>
      setModelFlags({
        loaded: health.model_loaded,
        loading: health.model_loading,
        installed: health.model_assets_present,
      }),
    [setModelFlags],
  );

  // An answer equal to the last one applied changes nothing, so the page is
  // not redrawn by every poll.
  const replaceField = useCallback(
    <K extends 'download' | 'device' | 'modelDevices'>(field: K, value: ModelState[K]) => {
      const current = modelRef.current;
      const next = keepIfSame(current[field], value);
      if (next !== current[field]) commit({ ...current, [field]: next });
    },
    [commit],
  );
  const setModelDownload = useCallback(
    (download: ModelDownloadProgress | null) => replaceField('download', download),
    [replaceField],
  );
  const setDevice = useCallback((device: DeviceInfo | null) => replaceField('device', device), [replaceField]);
  const setModelDevices = useCallback(
    (modelDevices: ModelDevices | null) => replaceField('modelDevices', modelDevices),
    [replaceField],
  );

  // The user picked a profile: the backend's active profile is no longer
  // adopted while the page lives.
  const markProfileChosenByHand = useCallback(() => {
    chosenByHand.current = true;
  }, []);

  const checkModelReadiness = useCallback((): Promise<ModelReadiness> => {
    const downloadAsked = modelRef.current.download;
    return checkReadiness(client, selectedRef.current, (status) => applyStatus(status, undefined, downloadAsked));
  }, [client, applyStatus]);

  // Entering a local mode refreshes the model state; the result is dropped.
  const local = isLocalMode(mode);
  useEffect(() => {
    if (local) void checkModelReadiness();
  }, [mode, local, checkModelReadiness]);

  const derived = useMemo(() => {
    const entry = profileEntry(model.profiles, selectedProfile);
    const active = backendActiveProfile(model.profiles);
    return {
      modelStatus: entry,
      selectedInstalled: entry?.installed === true,
      selectedModelMissing: selectedModelMissing(model, selectedProfile),
      downloadActive: isDownloadActive(model.download),
      downloadPercent: downloadPercent(model.download),
      missingProfiles: missingProfiles(model.profiles),
      backendActiveProfile: active,
      profileSelectionMismatch: active !== null && active !== selectedProfile,
      activeBackendModelLabel: active ? getModelProfileLabel(active) : '',
      selectedProfileIsActive: active === selectedProfile,
    };
  }, [model, selectedProfile]);

  return {
    model,
    ...derived,
    selectedProfile,
    ggmlBackend,
    // for asynchronous steps: the newest values, not those of a past render
    current: useCallback(
      () => ({ model: modelRef.current, profile: selectedRef.current, ggmlBackend: ggmlRef.current }),
      [],
    ),
    selectProfile,
    applyStatus,
    setModelFlags,
    applyHealth,
    setModelDownload,
    setDevice,
    setModelDevices,
    markProfileChosenByHand,
    checkModelReadiness,
  };
}

export type ModelProfiles = ReturnType<typeof useModelProfiles>;
