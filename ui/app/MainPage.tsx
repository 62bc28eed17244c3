// The interface's one page: the local-mode frame, or one cloud page. It
// stays mounted while the window is open, so the local modes' state lives
// on across visits to a cloud page.

import { useCallback, useMemo, useState } from 'react';

import { GeminiKeyDialog } from '../gemini/keys/GeminiKeyDialog';
import { isLocalMode, type AppMode } from '../lib/appModes';
import { createBackendClient } from '../lib/backendClient';
import { copyTextToClipboard } from './clipboard';
import { formatBytes } from '../models/formatBytes';
import { deviceLabel } from '../models/gpuChoice';
import { LocalShellContext, type LocalShell } from '../models/localShell';
import { removeStoredKey } from '../lib/localStore';
import { getModelProfileLabel, isModelLoadError, type ModelProfileId } from '../lib/modelProfiles';
import { issueKey, mergeStartupIssues, type StartupIssue } from '../lib/startupIssues';
import { BACKEND_STARTUP_ISSUE_KEY } from '../lib/storageKeys';
import { useLocalModes } from '../local/tabs/useLocalModes';
import { AppFooter } from './AppFooter';
import { AppHeader } from './AppHeader';
import { backendStatusChip } from './backendStatusChip';
import { clearLocalData } from './clearLocalData';
import { CloudPage } from './CloudPage';
import { buildDiagnosticsReport } from './diagnosticsReport';
import { LocalModePanels } from '../local/tabs/LocalModePanels';
import { ModelSetupDialog } from '../models/ModelSetupDialog';
import { ModeTabs } from './ModeTabs';
import { PreparationStagesPanel } from './PreparationStagesPanel';
import { buildPreparationStages, type StageId } from './preparationStages';
import { modelLabel, runtimeDownloadBox } from './runtimeDetails';
import { ISSUE_CARD_CLASS, issueIcon, RuntimeDetailsPanel } from './RuntimeDetailsPanel';
import { isStartupActive, isStartupError, runtimeDownloadFigures } from './startupState';
import { useAppVersion } from './useAppVersion';
import { useBackendLink } from './useBackendLink';
import { useBackendStartRetry } from './useBackendStartRetry';
import { useGenerationController } from './useGenerationController';
import { useGeminiKeyStatus } from './useGeminiKeyStatus';
import { useModelLink } from './useModelLink';
import { useRuntimeDownloadProgress } from './useRuntimeDownloadProgress';
import { useStartupIssue } from './useStartupIssue';
import { useStartupStatus } from './useStartupStatus';
import { useStoredPreferences } from '../local/useStoredPreferences';
import { useThemeState } from './useThemeState';

export const REFERENCE_AUDIO_HINT =
  'Use um clipe de audio de referencia de 3 a 10 segundos. Nao use um audio longo da voz que voce quer clonar. Audios de referencia longos deixam a inferencia mais lenta e pioram a qualidade da clonagem.';

export const COPY_REPORT_FAILED = 'Nao foi possivel copiar diagnostico automaticamente.';

export function MainPage() {
  const [client] = useState(createBackendClient);
  const { mode, setMode, preferences, updatePreferences, settingsLevel, setSettingsLevel, resetPreferences } =
    useStoredPreferences();
  const [keyDialogOpen, setKeyDialogOpen] = useState(false);
  const [statusPanelOpen, setStatusPanelOpen] = useState(false);
  const [pageMessage, setPageMessage] = useState<string | null>(null);

  const { isDark, toggleTheme } = useThemeState();
  const { apiKeyStatus, recheckApiKeyStatus } = useGeminiKeyStatus();
  const version = useAppVersion();
  const startupStatus = useStartupStatus();
  const { progress, latestProgress, showProgress } = useRuntimeDownloadProgress();
  const openStatusPanel = useCallback(() => setStatusPanelOpen(true), []);
  const { startupIssue, setStartupIssue } = useStartupIssue(openStatusPanel);
  const link = useBackendLink(client);
  const setSelectedProfile = useCallback(
    (modelProfile: ModelProfileId) => updatePreferences({ modelProfile }),
    [updatePreferences],
  );
  const modelLink = useModelLink({
    client,
    mode,
    selectedProfile: preferences.modelProfile,
    setSelectedProfile,
    setPageMessage,
    backendOnline: link.backendOnline,
    setBackendOnline: link.setBackendOnline,
    refreshDiagnostics: link.refreshDiagnostics,
  });
  const { models, downloads, transcription } = modelLink;
  const generation = useGenerationController(client);
  const { retrying, retryBackendStart } = useBackendStartRetry({
    client,
    latestProgress,
    showProgress,
    setPageMessage,
    setBackendOnline: link.setBackendOnline,
    setStartupIssue,
    resetDiagnostics: link.resetDiagnostics,
    refreshDiagnostics: link.refreshDiagnostics,
    applyHealth: models.applyHealth,
    openStatusPanel,
  });

  const { backendOnline } = link;
  const shell = useMemo<LocalShell>(
    () => ({ ...modelLink, backendOnline, preferences, updatePreferences, settingsLevel, setSettingsLevel }),
    [modelLink, backendOnline, preferences, updatePreferences, settingsLevel, setSettingsLevel],
  );
  const local = useLocalModes({
    client,
    mode,
    shell,
    referenceAudioHint: REFERENCE_AUDIO_HINT,
    setPageMessage,
    setMode,
    controller: generation,
  });

  const { closeExpressionPicker } = local;
  const { openIfMissing } = downloads;
  const changeMode = useCallback(
    (next: AppMode) => {
      setPageMessage((message) => (isModelLoadError(message) ? null : message));
      closeExpressionPicker();
      setMode(next);
      openIfMissing(next);
    },
    [closeExpressionPicker, openIfMissing, setMode],
  );
  const backToTextToSpeech = useCallback(() => changeMode('tts'), [changeMode]);
  const openKeyDialog = useCallback(() => setKeyDialogOpen(true), []);
  const closeKeyDialog = useCallback(() => {
    setKeyDialogOpen(false);
    recheckApiKeyStatus();
  }, [recheckApiKeyStatus]);

  const keyDialog = keyDialogOpen ? <GeminiKeyDialog onClose={closeKeyDialog} /> : null;

  if (!isLocalMode(mode)) {
    return (
      <>
        <CloudPage mode={mode} onBack={backToTextToSpeech} onOpenApiConfig={openKeyDialog} />
        {keyDialog}
      </>
    );
  }

  const startupActive = isStartupActive(startupStatus, retrying, progress);
  const runtimeFigures = runtimeDownloadFigures(progress);
  const stages = buildPreparationStages({
    backendOnline: link.backendOnline,
    backendStarting: startupActive,
    startupError: isStartupError(startupIssue, link.backendOnline, startupActive),
    runtimeArtifact: progress?.artifact,
    runtimeDownloadStatus: progress?.status,
    runtimeProgress: runtimeFigures.percent,
    modelRequired: isLocalMode(mode),
    modelInstalled: models.selectedInstalled,
    modelLoaded: models.model.loaded,
    modelLoading: models.model.loading,
    modelDownloadStatus: models.model.download?.status,
    modelProgress: models.downloadPercent,
    transcriptionRequired: transcription.transcriptionRequired,
    transcriptionInstalled: transcription.transcriptionInstalled,
    transcriptionDownloadStatus: transcription.transcriptionDownloadStatus,
    transcriptionProgress: transcription.transcriptionProgress,
  });
  const retryStage = (id: StageId) => {
    if (id === 'runtime' || id === 'payload') void retryBackendStart();
    else if (id === 'model') downloads.openModelDialog();
    else void transcription.startTranscriptionDownload();
  };
  const runtimeIssues = mergeStartupIssues({
    backendOnline: link.backendOnline,
    backendStarting: startupActive,
    startupIssue,
    diagnosticIssues: link.diagnostics?.issues,
  });
  const runtimeDownload = runtimeDownloadBox(progress, retrying);
  const copyDiagnosticsReport = async () => {
    const report = buildDiagnosticsReport({
      now: new Date(),
      backendOnline: link.backendOnline,
      issues: runtimeIssues,
      checks: link.diagnostics?.checks ?? null,
    });
    const copied = await copyTextToClipboard(report).catch(() => false);
    setPageMessage(copied ? null : COPY_REPORT_FAILED);
  };
  const clearThisDevice = () =>
    clearLocalData({
      client,
      generationRunning: () => generation.current !== null,
      confirm: (question) => window.confirm(question),
      setPageMessage,
      resetPreferences,
      releaseLocalModes: local.releaseLocalData,
    });
  const dismissStartupIssue = () => {
    setStartupIssue(null);
    removeStoredKey(BACKEND_STARTUP_ISSUE_KEY);
  };
  const isStoredStartupIssue = (issue: StartupIssue) =>
    startupIssue !== null && issueKey(issue) === issueKey(startupIssue);
  // A download record that says it runs, while the backend answers, or a
  // request of the dialog in flight. A backend that went away mid-download
  // leaves no spinner that never ends.
  const modelRequestRunning = downloads.busy || (models.downloadActive && link.backendOnline !== false);
  return (
    <div className="flex min-h-screen flex-col overflow-x-hidden bg-background font-sans text-text">
      {keyDialog}
      <AppHeader
        backendStatus={backendStatusChip({
          startupActive,
          backendOnline: link.backendOnline,
          selectedModelMissing: models.selectedModelMissing,
          modelLoading: models.model.loading,
          modelLoaded: models.model.loaded,
          packagedVoicesEmpty: local.packagedVoices.length === 0,
        })}
        apiKeyStatus={apiKeyStatus}
        isDark={isDark}
        runtimeAlertsExpanded={statusPanelOpen}
        onToggleRuntimeAlerts={() => setStatusPanelOpen((open) => !open)}
        onOpenApiConfig={openKeyDialog}
        onOpenModelSetup={downloads.openModelDialog}
        onToggleTheme={toggleTheme}
      />
      <main className="mx-auto flex w-full max-w-6xl flex-1 flex-col gap-4 px-3 py-4 sm:gap-6 sm:px-4 sm:py-5 md:px-6 md:py-6">
        <ModeTabs mode={mode} onModeChange={changeMode} />
        <PreparationStagesPanel stages={stages} onRetry={retryStage} onOpenDetails={openStatusPanel} />
        {statusPanelOpen ? (
          <RuntimeDetailsPanel
            backendOnline={link.backendOnline}
            hasStartupIssue={startupIssue !== null}
            isBackendStartupActive={startupActive}
            isRetryingBackendStartup={retrying}
            deviceLabel={deviceLabel(models.model.device)}
            modelLabel={modelLabel(models.model.modelDevices, models.model.loaded)}
            apiKeyStatus={apiKeyStatus}
            showBackendRuntimeDownload={runtimeDownload.show}
            backendRuntimeDownloadMessage={runtimeDownload.message}
            backendRuntimeDownloadCounters={runtimeDownload.counters}
            backendRuntimeTotalBytes={runtimeDownload.totalBytes}
            backendRuntimeDownloadPercent={runtimeDownload.percent}
            runtimeIssues={runtimeIssues}
            getIssueKey={issueKey}
            getIssueClassName={() => ISSUE_CARD_CLASS}
            getIssueIcon={issueIcon}
            isStoredStartupIssue={isStoredStartupIssue}
            onRetryBackendStartup={() => void retryBackendStart()}
            onCopyReport={() => void copyDiagnosticsReport()}
            onClearLocalPreferences={clearThisDevice}
            onClose={() => setStatusPanelOpen(false)}
            onDismissStartupIssue={dismissStartupIssue}
          />
        ) : null}
        <LocalShellContext value={shell}>
          <LocalModePanels
            mode={mode}
            local={local}
            pageMessage={pageMessage}
            onDismissMessage={() => setPageMessage(null)}
          />
        </LocalShellContext>
      </main>
      <AppFooter version={version} />
      <ModelSetupDialog
        open={downloads.dialogOpen}
        modelDownload={models.model.download}
        downloadPercent={models.downloadPercent}
        backendOnline={link.backendOnline}
        isBackendStarting={startupActive}
        isDownloadActive={modelRequestRunning}
        missingProfilesCount={models.missingProfiles.length}
        isProfileInstalled={(profile) => !models.missingProfiles.includes(profile)}
        isProfileDisabled={(profile) =>
          link.backendOnline !== true || modelRequestRunning || !models.missingProfiles.includes(profile)
        }
        getProfileLabel={getModelProfileLabel}
        formatBytes={formatBytes}
        onOpenChange={downloads.setDialogOpen}
        onPrepareProfile={(profile) => void downloads.prepareModelProfile(profile)}
        onDownloadAll={() => void downloads.downloadModelProfiles()}
        onRetryDownload={() => void downloads.retryModelDownload()}
      />
    </div>
  );
}
