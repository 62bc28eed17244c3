// Switching the loaded profile on the user's request, and the GPU choice:
// the GPUs the backend reports, the chosen CUDA index and the switch to
// another GPU.

import { useCallback, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import type { BackendClient } from '../lib/backendClient';
import type { GpuInfo, GpuList, ModelStatus } from '../lib/backendRecords';
import { gpuCandidates, selectedGpu, selectedGpuIndex, shouldShowPhysicalGpuSelector } from './gpuChoice';
import { isModelProfileId, type ModelProfileId } from '../lib/modelProfiles';
import { BACKEND_UNREACHABLE_MESSAGE } from './modelReadiness';
import { fetchModelStatus, requestDeviceSwitch, requestModelLoad } from './modelRequests';
import { profileEntry, profileReadiness, keepIfSame } from './modelState';
import { isProfileLoaded, switchModelProfile, waitForSettledModel } from './modelSwitch';
import { failureText } from '../lib/networkFailure';
import type { ModelProfiles } from './useModelProfiles';

export interface ModelSwitchingOptions {
  client: BackendClient;
  models: ModelProfiles;
  openModelDialog: () => void;
  setPageMessage: Dispatch<SetStateAction<string | null>>;
}

export function useModelSwitching({ client, models, openModelDialog, setPageMessage }: ModelSwitchingOptions) {
  const [isModelSwitching, setSwitchingState] = useState(false);
  const switchingRef = useRef(false);
  const [showTechnicalDetails, setShowTechnicalDetails] = useState(false);
  const [gpus, setGpus] = useState<GpuInfo[]>([]);
  const [selectedCudaIndex, setSelectedCudaIndex] = useState<number | null>(null);
  const { current, selectProfile, applyStatus, setModelFlags, setDevice, ggmlBackend, markProfileChosenByHand } =
    models;

  const setSwitching = useCallback((value: boolean) => {
    switchingRef.current = value;
    setSwitchingState(value);
  }, []);

  const switchToModelProfile = useCallback(
    async (profile: ModelProfileId, backend: string = current().ggmlBackend) => {
      if (switchingRef.current) return;
      const previous = current().profile;
      let failed = false;
      setSwitching(true);
      setModelFlags({ loading: true, loaded: false });
      setShowTechnicalDetails(true);
      selectProfile(profile);
      setPageMessage(null);
      const readStatus = () => fetchModelStatus(client);
      const onStatus = (status: ModelStatus) => void applyStatus(status, profile);
      try {
        const settled = await waitForSettledModel(profile, { readStatus, onStatus });
        const { installed, runnable } = profileReadiness(settled, profile);
        if (!installed) {
          setPageMessage(null);
          openModelDialog();
        } else if (!runnable) {
          setPageMessage(
            profileEntry(settled.profiles, profile)?.detail || 'Este modelo ainda nao pode ser carregado nesta build.',
          );
        } else if (!isProfileLoaded(settled, profile)) {
          const loaded = await switchModelProfile(profile, {
            readStatus,
            onStatus,
            requestLoad: () => requestModelLoad(client, profile, backend),
          });
          applyStatus(loaded, profile);
          selectProfile(profile);
        }
      } catch (error) {
        setPageMessage(failureText(error, BACKEND_UNREACHABLE_MESSAGE, 'Falha ao alternar modelo.'));
        failed = true;
        selectProfile(previous);
      }
      try {
        const status = await fetchModelStatus(client);
        const shown = failed ? (isModelProfileId(status.active_profile) ? status.active_profile : previous) : profile;
        applyStatus(status, shown);
        selectProfile(shown);
      } catch {
        setModelFlags({ loading: false });
      }
      setSwitching(false);
    },
    [client, current, selectProfile, applyStatus, setModelFlags, openModelDialog, setPageMessage, setSwitching],
  );

  // The user picked a profile: from now on the page keeps it.
  const chooseModelProfile = useCallback(
    (profile: ModelProfileId) => {
      markProfileChosenByHand();
      void switchToModelProfile(profile);
    },
    [markProfileChosenByHand, switchToModelProfile],
  );
  const toggleTechnicalDetails = useCallback(() => setShowTechnicalDetails((shown) => !shown), []);

  const switchGpu = useCallback(
    async (cudaIndex: number) => {
      const outcome = await requestDeviceSwitch(client, cudaIndex);
      if (!outcome.ok) {
        setPageMessage(outcome.message);
        return;
      }
      if (outcome.device) setDevice(outcome.device);
      setSelectedCudaIndex(cudaIndex);
      // the backend reloads the model on that GPU; the status poll shows when
      setModelFlags({ loading: true, loaded: false });
    },
    [client, setDevice, setModelFlags, setPageMessage],
  );

  // A GPU list read by the status poll.
  const applyGpuList = useCallback((list: GpuList) => {
    setGpus((shown) => keepIfSame(shown, list.gpus));
    setSelectedCudaIndex(list.selected_cuda_index);
  }, []);

  const gpu = useMemo(() => {
    const candidates = gpuCandidates(gpus, ggmlBackend);
    const index = selectedGpuIndex(selectedCudaIndex, ggmlBackend);
    return {
      gpuCandidates: candidates,
      selectedGpuIndex: index,
      selectedGpu: selectedGpu(candidates, index),
      shouldShowPhysicalGpuSelector: shouldShowPhysicalGpuSelector(candidates, ggmlBackend),
    };
  }, [gpus, selectedCudaIndex, ggmlBackend]);

  return {
    isModelSwitching,
    showTechnicalDetails,
    toggleTechnicalDetails,
    switchToModelProfile,
    chooseModelProfile,
    switchGpu,
    gpus,
    selectedCudaIndex,
    applyGpuList,
    ...gpu,
  };
}

export type ModelSwitching = ReturnType<typeof useModelSwitching>;
