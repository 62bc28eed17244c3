import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, test, vi } from 'vitest';

import { readModelDownloadProgress } from '../lib/backendRecords';
import { formatBytes } from './formatBytes';
import { getModelProfileLabel, type ModelProfileId } from '../lib/modelProfiles';
import { ModelSetupDialog, type ModelSetupDialogProps } from './ModelSetupDialog';

function renderDialog(props: Partial<ModelSetupDialogProps> & { installed?: ModelProfileId[] } = {}) {
  const { installed = [], ...given } = props;
  const actions = {
    onOpenChange: vi.fn(),
    onPrepareProfile: vi.fn(),
    onDownloadAll: vi.fn(),
    onRetryDownload: vi.fn(),
  };
  render(
    <ModelSetupDialog
      open
      modelDownload={null}
      downloadPercent={0}
      backendOnline
      isBackendStarting={false}
      isDownloadActive={false}
      missingProfilesCount={2 - installed.length}
      isProfileInstalled={(id) => installed.includes(id)}
      isProfileDisabled={(id) => installed.includes(id)}
      getProfileLabel={getModelProfileLabel}
      formatBytes={formatBytes}
      {...actions}
      {...given}
    />,
  );
  return actions;
}

const download = (body: Record<string, unknown>) => readModelDownloadProgress(body);

describe('ModelSetupDialog', () => {
  test('title, description and one button per profile in order', () => {
    renderDialog({ installed: ['q8_native'] });
    const dialog = screen.getByRole('dialog', { name: 'Escolher modelo local' });
    expect(dialog).toHaveAccessibleDescription(
      'Baixe a versão leve, a de alta qualidade ou as duas. Se escolher Depois, você pode voltar pelo botão Modelos locais no topo da tela principal.',
    );
    const labels = within(dialog)
      .getAllByRole('button')
      .map((button) => button.textContent);
    expect(labels).toEqual(['', 'Leve pronto', 'Baixar Alta qualidade', 'Depois', 'Baixar modelo faltante']);
    expect(screen.getByRole('button', { name: 'Leve pronto' })).toBeDisabled();
  });

  test.each([
    { missing: 0, label: 'Baixar modelo faltante', enabled: false },
    { missing: 1, label: 'Baixar modelo faltante', enabled: true },
    { missing: 2, label: 'Baixar os dois modelos', enabled: true },
  ])('$missing missing profiles: "$label"', ({ missing, label, enabled }) => {
    renderDialog({ missingProfilesCount: missing });
    const button = screen.getByRole('button', { name: label });
    if (enabled) expect(button).toBeEnabled();
    else expect(button).toBeDisabled();
  });

  test('the download-all button waits for an online backend and no running download', () => {
    renderDialog({ backendOnline: false });
    expect(screen.getByRole('button', { name: 'Baixar os dois modelos' })).toBeDisabled();
    expect(screen.getByText('Prepare o motor local antes de baixar este modelo.')).toBeInTheDocument();
  });

  test('a starting backend is not reported as missing', () => {
    renderDialog({ backendOnline: false, isBackendStarting: true });
    expect(screen.queryByText('Prepare o motor local antes de baixar este modelo.')).toBeNull();
  });

  test('a running download shows its bar, message, sizes and spinner', () => {
    renderDialog({
      modelDownload: download({
        status: 'downloading',
        profile: 'f16_native',
        message: 'Baixando arquivo 2 de 4.',
        downloaded_bytes: 1536,
        total_bytes: 1_073_741_824,
      }),
      downloadPercent: 42.6,
      isDownloadActive: true,
    });
    const bar = screen.getByRole('progressbar', { name: 'Progresso do download do modelo' });
    expect(bar).toHaveAttribute('aria-valuenow', '43');
    expect(bar).toHaveAttribute('aria-valuemin', '0');
    expect(bar).toHaveAttribute('aria-valuemax', '100');
    expect(screen.getByText('Baixando arquivo 2 de 4.')).toBeInTheDocument();
    expect(screen.getByText('1.5 KB / 1.00 GB')).toBeInTheDocument();
    const button = screen.getByRole('button', { name: 'Baixando Alta qualidade' });
    expect(button.querySelector('.animate-spin')).not.toBeNull();
    expect(screen.getByRole('button', { name: 'Baixar Leve' }).querySelector('.animate-spin')).toBeNull();
    expect(screen.queryByRole('button', { name: /Tentar novamente|Retomar download/ })).toBeNull();
  });

  test('a download without a message waits for its start', () => {
    renderDialog({ modelDownload: download({ status: 'downloading', profile: 'q8_native' }) });
    expect(screen.getByText('Aguardando inicio do download.')).toBeInTheDocument();
  });

  test('a paused download of "f16_native" is resumed from its button or the retry', async () => {
    const actions = renderDialog({ modelDownload: download({ status: 'paused', profile: 'f16_native' }) });
    expect(
      screen.getByText(/O download foi interrompido\. Você pode retomá-lo quando quiser\. Os arquivos/),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByRole('button', { name: 'Retomar download' }));
    expect(actions.onRetryDownload).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'Retomar Alta qualidade' }));
    expect(actions.onPrepareProfile).toHaveBeenCalledWith('f16_native');
  });

  test('a failed download shows its details and "Tentar novamente", enabled only while it can run', async () => {
    renderDialog({
      modelDownload: download({ status: 'error', profile: 'q8_native', error: 'ConnectionResetError: [Errno 104]' }),
      backendOnline: null,
    });
    expect(
      screen.getByText(
        'Não foi possível concluir o download. Verifique sua conexão e tente novamente. Os arquivos e partes já validados serão reutilizados.',
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Tentar novamente' })).toBeDisabled();
    await userEvent.click(screen.getByText('Detalhes do erro'));
    expect(screen.getByText('ConnectionResetError: [Errno 104]')).toBeVisible();
  });

  test('"Depois" and the close button ask to close', async () => {
    const actions = renderDialog();
    await userEvent.click(screen.getByRole('button', { name: 'Depois' }));
    await userEvent.click(screen.getByRole('button', { name: 'Fechar' }));
    expect(actions.onOpenChange.mock.calls).toEqual([[false], [false]]);
  });
});
