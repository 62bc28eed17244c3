// The interface's one page: the local-mode frame, or one cloud page. It
// stays mounted while the window is open, so the local modes' state lives
// on across visits to a cloud page.

import { useCallback, useEffect, useMemo, useState } from 'react';

import { GeminiKeyDialog } from '../cloud/GeminiKeyDialog';
import { isLocalMode, type AppMode } from '../lib/appModes';
import { readAppPreferences, writeAppPreferences, type AppPreferences, type LocalPreferences } from '../lib/appPreferences';
import { createBackendClient } from '../lib/backendClient';
import { initialModelProfile, isModelLoadError, writeModelProfile } from '../lib/modelProfiles';
import { issueKey, mergeStartupIssues } from '../lib/startupIssues';
import { readSettingsLevel, writeSettingsLevel } from '../local/settingsLevel';
import { useLocalModes } from '../local/useLocalModes';
import { AppFooter } from './AppFooter';
import { AppHeader } from './AppHeader';
import { backendStatusChip } from './backendStatusChip';
import { CloudPage } from './CloudPage';
import { LocalModePanels } from './LocalModePanels';
import { ModelSetupDialog } from './ModelSetupDialog';
import { ModeTabs } from './ModeTabs';
import { RuntimeDetailsPanel } from './RuntimeDetailsPanel';
import { isStartupActive } from './startupState';
import { useAppVersion } from './useAppVersion';
import { useBackendLink } from './useBackendLink';
import { useBackendStartRetry } from './useBackendStartRetry';
import { useGeminiKeyStatus } from './useGeminiKeyStatus';
import { useRuntimeDownloadProgress } from './useRuntimeDownloadProgress';
import { useStartupIssue } from './useStartupIssue';
import { useStartupStatus } from './useStartupStatus';
import { useThemeState } from './useThemeState';

export const REFERENCE_AUDIO_HINT =
  'Use um clipe de audio de referencia de 3 a 10 segundos. Nao use um audio longo da voz que voce quer clonar. Audios de referencia longos deixam a inferencia mais lenta e pioram a qualidade da clonagem.';

// A burst of changes (typing) is written once, this long after the last one.
export const PREFERENCE_SAVE_DELAY_MS = 250;

function initialPreferences(): { mode: AppMode; preferences: LocalPreferences } {
  const stored = readAppPreferences();
  return {
    mode: stored.lastMode,
    preferences: {
      synthesisLang: stored.synthesisLang,
      modelProfile: initialModelProfile(stored.modelProfile),
      speed: stored.speed,
      numStep: stored.numStep,
      guidanceScale: stored.guidanceScale,
      pitchShift: stored.pitchShift,
      voiceFilter: stored.voiceFilter,
      textDraft: stored.textDraft,
    },
  };
}

function preferencesRecord(mode: AppMode, preferences: LocalPreferences): AppPreferences {
  return {
    version: 1,
    lastMode: mode,
    synthesisLang: preferences.synthesisLang,
    modelProfile: preferences.modelProfile,
    speed: preferences.speed,
    numStep: preferences.numStep,
    guidanceScale: preferences.guidanceScale,
    pitchShift: preferences.pitchShift,
    voiceFilter: preferences.voiceFilter,
    textDraft: preferences.textDraft,
  };
}

export function MainPage() {
  const [initial] = useState(initialPreferences);
  const [client] = useState(createBackendClient);
  const [mode, setMode] = useState<AppMode>(initial.mode);
  const [preferences, setPreferences] = useState(initial.preferences);
  const [settingsLevel, setSettingsLevel] = useState(() => readSettingsLevel());
  const [keyDialogOpen, setKeyDialogOpen] = useState(false);
  const [modelDialogOpen, setModelDialogOpen] = useState(false);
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
  const { retrying, retryBackendStart } = useBackendStartRetry({
    client,
    latestProgress,
    showProgress,
    setPageMessage,
    setBackendOnline: link.setBackendOnline,
    setStartupIssue,
    resetDiagnostics: link.resetDiagnostics,
    refreshDiagnostics: link.refreshDiagnostics,
    applyHealth: link.applyHealth,
    openStatusPanel,
  });

  const updatePreferences = useCallback((change: Partial<LocalPreferences>) => setPreferences((current) => ({ ...current, ...change })), []);
  const local = useLocalModes({
    backendOnline: link.backendOnline,
    preferences,
    updatePreferences,
    settingsLevel,
    setSettingsLevel,
    referenceAudioHint: REFERENCE_AUDIO_HINT,
  });

  const record = useMemo(() => preferencesRecord(mode, preferences), [mode, preferences]);
  useEffect(() => {
    const timer = setTimeout(() => {
      try {
        writeAppPreferences(record);
      } catch {
        // storage full or refused: the earlier record stays
      }
    }, PREFERENCE_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [record]);
  useEffect(() => writeModelProfile(preferences.modelProfile), [preferences.modelProfile]);
  useEffect(() => writeSettingsLevel(settingsLevel), [settingsLevel]);

  const { closeExpressionPicker } = local;
  const changeMode = useCallback(
    (next: AppMode) => {
      setPageMessage((message) => (isModelLoadError(message) ? null : message));
      closeExpressionPicker();
      setMode(next);
    },
    [closeExpressionPicker],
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
  return (
    <div className="flex min-h-screen flex-col overflow-x-hidden bg-background font-sans text-text">
      {keyDialog}
      <AppHeader
        backendStatus={backendStatusChip({
          startupActive,
          backendOnline: link.backendOnline,
          selectedModelMissing: false,
          modelLoading: link.modelLoading,
          modelLoaded: link.modelLoaded,
          packagedVoicesEmpty: local.packagedVoices.length === 0,
        })}
        apiKeyStatus={apiKeyStatus}
        isDark={isDark}
        runtimeAlertsExpanded={statusPanelOpen}
        onToggleRuntimeAlerts={() => setStatusPanelOpen((open) => !open)}
        onOpenApiConfig={openKeyDialog}
        onOpenModelSetup={() => setModelDialogOpen(true)}
        onToggleTheme={toggleTheme}
      />
      <main className="mx-auto flex w-full max-w-6xl flex-1 flex-col gap-4 px-3 py-4 sm:gap-6 sm:px-4 sm:py-5 md:px-6 md:py-6">
        <ModeTabs mode={mode} onModeChange={changeMode} />
        {statusPanelOpen ? (
          <RuntimeDetailsPanel
            backendOnline={link.backendOnline}
            hasStartupIssue={startupIssue !== null}
            isRetryingBackendStartup={retrying}
            runtimeIssues={mergeStartupIssues({
              backendOnline: link.backendOnline,
              backendStarting: startupActive,
              startupIssue,
              diagnosticIssues: link.diagnostics?.issues,
            })}
            getIssueKey={issueKey}
            onRetryBackendStartup={() => void retryBackendStart()}
            onClose={() => setStatusPanelOpen(false)}
          />
        ) : null}
        <LocalModePanels mode={mode} local={local} pageMessage={pageMessage} onDismissMessage={() => setPageMessage(null)} />
      </main>
      <AppFooter version={version} />
      <ModelSetupDialog open={modelDialogOpen} onOpenChange={setModelDialogOpen} />
    </div>
  );
}
