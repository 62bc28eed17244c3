// The clone-saving mode as React state: the flow lives as long as the page
// and always reaches the page's current values.

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import type { GenerationSettings } from '../generationSettings';
import { CLONE_TEST_TIMER, CloneSaving, type CloneSavingShell } from './cloneSaving';
import type { HeldBackendFiles } from '../generationOutputs';
import type { CloneSavingControls } from './SaveClonePanel';

export interface CloneSavingHookShell extends Omit<CloneSavingShell, 'waitForAudio'> {
  settings: GenerationSettings;
}

export interface CloneSavingMode extends CloneSavingControls {
  releaseLocalData: () => HeldBackendFiles;
}

export function useCloneSaving(shell: CloneSavingHookShell): CloneSavingMode {
  const current = useRef(shell);
  current.current = shell;
  const [flow] = useState(
    () =>
      new CloneSaving({
        client: shell.client,
        timers: shell.timers,
        checkModelReadiness: () => current.current.checkModelReadiness(),
        openModelSetup: () => current.current.openModelSetup(),
        clearTranscriptionNotice: () => current.current.clearTranscriptionNotice(),
        reloadUserPresets: () => current.current.reloadUserPresets(),
      }),
  );
  const state = useSyncExternalStore(flow.subscribe, flow.getState);
  const generationLabel = useSyncExternalStore(shell.timers.subscribe, () => shell.timers.getLabel(CLONE_TEST_TIMER));
  useEffect(() => flow.dispose, [flow]);

  return {
    ...state,
    generationLabel,
    onReferenceAudioChange: flow.setTemplateReference,
    onReferenceTextChange: flow.setReferenceText,
    onNameChange: flow.setName,
    onDescriptionChange: flow.setDescription,
    onTestTextChange: flow.setTestText,
    onTest: () => void flow.testClonedVoice(current.current.settings),
    onCancelTest: flow.cancelCloneTest,
    onDownloadAudio: flow.downloadTestAudio,
    onSave: () => void flow.saveCloneTemplate(),
    releaseLocalData: flow.releaseLocalData,
  };
}
