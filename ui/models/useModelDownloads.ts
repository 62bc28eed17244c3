// Downloading and preparing the model profiles on the user's request, the
// one-second progress read, and the model dialog's open state with its one
// automatic opening per period in which the selected model is missing.

import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';

import { isLocalMode, type AppMode } from '../lib/appModes';
import type { BackendClient } from '../lib/backendClient';
import type { ModelDownloadProgress } from '../lib/backendRecords';
import { downloadProfiles, provisionalDownloadRecord } from './modelDownloads';
import { getModelProfileLabel, normalizeModelProfile, type ModelProfileId } from '../lib/modelProfiles';
import {
  fetchModelStatus,
  readModelDownloadProgressReply,
  requestModelDownload,
  requestModelSelect,
} from './modelRequests';
import { BACKEND_UNREACHABLE_MESSAGE } from './modelReadiness';
import { isDownloadActive, isProfileEnabled, missingProfiles, profileEntry } from './modelState';
import { failureText } from '../lib/networkFailure';
import type { ModelProfiles } from './useModelProfiles';

export interface ModelDownloadsOptions {
  client: BackendClient;
  mode: AppMode;
  models: ModelProfiles;
  setPageMessage: Dispatch<SetStateAction<string | null>>;
}

export interface PrepareOptions {
  force?: boolean;
  loadIfInstalled?: boolean;
}

export function useModelDownloads({ client, mode, models, setPageMessage }: ModelDownloadsOptions) {
  const [busy, setBusyState] = useState(false);
  const busyRef = useRef(false);
  const [dialogOpen, setDialogOpenState] = useState(false);
  const dialogOpenRef = useRef(false);
  const openedAutomatically = useRef(false);
  const { current, selectProfile, applyStatus, setModelDownload, setModelFlags } = models;

  const setBusy = useCallback((value: boolean) => {
    busyRef.current = value;
    setBusyState(value);
  }, []);
  const setDialogOpen = useCallback((open: boolean) => {
    dialogOpenRef.current = open;
    setDialogOpenState(open);
  }, []);
  const openModelDialog = useCallback(() => setDialogOpen(true), [setDialogOpen]);

  // Busy is tested and set before the first request: a second click while
  // one is in flight does nothing.
  const blocked = useCallback(() => busyRef.current || isDownloadActive(current().model.download), [current]);

  const entryPath = useCallback(
    (profile: ModelProfileId) => profileEntry(current().model.profiles, profile)?.path ?? '',
    [current],
  );

  const prepareModelProfile = useCallback(
    async (profile: ModelProfileId, { force = false, loadIfInstalled = true }: PrepareOptions = {}) => {
      if (blocked()) return;
      if (!isProfileEnabled(profile)) {
        setPageMessage('Este perfil esta desativado nesta release.');
        return;
      }
      setPageMessage(null);
      selectProfile(profile);
      setBusy(true);
      let provisional: ModelDownloadProgress | null = null;
      try {
        const status = await fetchModelStatus(client);
        applyStatus(status, profile);
        const entry = profileEntry(status.profiles, profile);
        if (!entry?.installed || force) {
          provisional = provisionalDownloadRecord(profile, current().model.download, entry?.path ?? '');
          setModelDownload(provisional);
          setDialogOpen(true);
          setModelDownload(await requestModelDownload(client, force ? { profile, force: 'true' } : { profile }));
          setDialogOpen(true);
          return;
        }
        if (!loadIfInstalled) return;
        if (!entry.runnable) throw new Error(entry.detail || 'Este modelo nao pode ser carregado nesta build.');
        await requestModelSelect(client, profile, current().ggmlBackend);
        const selected = await fetchModelStatus(client).catch(() => null);
        if (selected) applyStatus(selected, profile);
      } catch (error) {
        const message = failureText(error, BACKEND_UNREACHABLE_MESSAGE, 'Falha ao validar o modelo.');
        setPageMessage(message);
        if (provisional || dialogOpenRef.current) {
          const shown = provisional ?? provisionalDownloadRecord(profile, current().model.download, entryPath(profile));
          setModelDownload({
            ...shown,
            status: 'error',
            message: 'Não foi possível preparar o modelo.',
            error: message,
          });
        }
      } finally {
        setBusy(false);
      }
    },
    [
      blocked,
      client,
      current,
      entryPath,
      selectProfile,
      applyStatus,
      setModelDownload,
      setBusy,
      setDialogOpen,
      setPageMessage,
    ],
  );

  const downloadModelProfiles = useCallback(
    async (list?: ModelProfileId[]) => {
      if (blocked()) return;
      setPageMessage(null);
      const ids = (list ?? missingProfiles(current().model.profiles)).filter(isProfileEnabled);
      if (ids.length === 0) {
        setPageMessage('Nao ha modelos habilitados para baixar nesta release.');
        return;
      }
      const provisional: ModelDownloadProgress = {
        ...provisionalDownloadRecord(ids[0], current().model.download, entryPath(ids[0])),
        profiles: ids,
        profile_label: ids.map(getModelProfileLabel).join(' + '),
      };
      setBusy(true);
      setModelDownload(provisional);
      setDialogOpen(true);
      try {
        setModelDownload(await requestModelDownload(client, { profiles: ids.join(',') }));
        setDialogOpen(true);
      } catch (error) {
        const message = failureText(error, BACKEND_UNREACHABLE_MESSAGE, 'Falha ao iniciar downloads dos modelos.');
        setPageMessage(message);
        setModelDownload({
          ...provisional,
          status: 'error',
          message: 'Não foi possível iniciar o download dos modelos.',
          error: message,
        });
      } finally {
        setBusy(false);
      }
    },
    [blocked, client, current, entryPath, setModelDownload, setBusy, setDialogOpen, setPageMessage],
  );

  const retryModelDownload = useCallback(async () => {
    const { model, profile } = current();
    const ids = downloadProfiles(model.download);
    if (ids.length > 1) return downloadModelProfiles(ids);
    return prepareModelProfile(ids[0] ?? profile, { loadIfInstalled: false });
  }, [current, downloadModelProfiles, prepareModelProfile]);

  const pollModelDownloadProgress = useCallback(async () => {
    const download = await readModelDownloadProgressReply(client);
    if (!download) return;
    setModelDownload(download);
    if (download.status !== 'completed') return;
    const profile = normalizeModelProfile(download.profile);
    // A status read that gets no answer counts as one answered with a
    // failure status: the download said the profile is installed.
    const status = await fetchModelStatus(client).catch(() => null);
    if (status) applyStatus(status, profile);
    else setModelFlags({ installed: true });
    selectProfile(profile);
  }, [client, applyStatus, setModelDownload, setModelFlags, selectProfile]);

  // Opens by itself once per period in which the selected model is missing.
  const { selectedModelMissing, selectedInstalled, downloadActive } = models;
  const openIfMissing = useCallback(
    (nextMode: AppMode) => {
      if (!isLocalMode(nextMode) || !selectedModelMissing || openedAutomatically.current) return;
      openedAutomatically.current = true;
      setDialogOpen(true);
    },
    [selectedModelMissing, setDialogOpen],
  );
  useEffect(() => {
    if (selectedInstalled && !downloadActive) openedAutomatically.current = false;
  }, [selectedInstalled, downloadActive]);
  useEffect(() => openIfMissing(mode), [mode, openIfMissing]);

  return {
    busy,
    dialogOpen,
    setDialogOpen,
    openModelDialog,
    openIfMissing,
    prepareModelProfile,
    downloadModelProfiles,
    retryModelDownload,
    pollModelDownloadProgress,
  };
}

export type ModelDownloads = ReturnType<typeof useModelDownloads>;
