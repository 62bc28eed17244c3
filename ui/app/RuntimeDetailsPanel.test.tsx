import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import { readRuntimeDiagnostics } from '../lib/backendRecords';
import { classifyStartupError, issueKey, mergeStartupIssues, type StartupIssue } from '../lib/startupIssues';
import { ISSUE_CARD_CLASS, issueIcon, RuntimeDetailsPanel, type RuntimeDetailsPanelProps } from './RuntimeDetailsPanel';
import { modelLabel, runtimeDownloadBox } from './runtimeDetails';

const quiet: Omit<
  RuntimeDetailsPanelProps,
  'onRetryBackendStartup' | 'onCopyReport' | 'onClearLocalPreferences' | 'onClose' | 'onDismissStartupIssue'
> = {
  backendOnline: true,
  hasStartupIssue: false,
  isBackendStartupActive: false,
  isRetryingBackendStartup: false,
  deviceLabel: 'CPU',
  modelLabel: 'Carregado',
  apiKeyStatus: 'valid',
  showBackendRuntimeDownload: false,
  backendRuntimeDownloadMessage: '',
  backendRuntimeDownloadCounters: null,
  backendRuntimeTotalBytes: 0,
  backendRuntimeDownloadPercent: 0,
  runtimeIssues: [],
  getIssueKey: issueKey,
  getIssueClassName: () => ISSUE_CARD_CLASS,
  getIssueIcon: issueIcon,
  isStoredStartupIssue: () => false,
};

function renderPanel(overrides: Partial<RuntimeDetailsPanelProps> = {}) {
  const actions = {
    onRetryBackendStartup: vi.fn(),
    onCopyReport: vi.fn(),
    onClearLocalPreferences: vi.fn(),
    onClose: vi.fn(),
    onDismissStartupIssue: vi.fn(),
  };
  render(<RuntimeDetailsPanel {...quiet} {...actions} {...overrides} />);
  return actions;
}

const buttons = () => screen.getAllByRole('button').map((button) => button.textContent);
const tiles = () =>
  [...document.querySelectorAll('#runtime-details-panel > div.grid > div')].map((tile) =>
    [...tile.children].map((p) => p.textContent),
  );

describe('RuntimeDetailsPanel', () => {
  test('online with no issues: the tiles, no retry, and the quiet line', () => {
    const actions = renderPanel();
    expect(screen.getByRole('region', { name: 'Status e detalhes do Morvane' })).toHaveAttribute(
      'id',
      'runtime-details-panel',
    );
    expect(buttons()).toEqual(['Copiar relatório', 'Limpar dados locais', 'Fechar']);
    expect(tiles()).toEqual([
      ['Motor local', 'Online'],
      ['Dispositivo', 'CPU'],
      ['Modelo', 'Carregado'],
      ['Gemini', 'Configurado'],
    ]);
    expect(screen.getByText('Nenhum aviso ativo no momento.')).toBeInTheDocument();
    for (const [name, action] of [
      ['Copiar relatório', actions.onCopyReport],
      ['Limpar dados locais', actions.onClearLocalPreferences],
      ['Fechar', actions.onClose],
    ] as const) {
      fireEvent.click(screen.getByRole('button', { name }));
      expect(action).toHaveBeenCalledOnce();
    }
  });

  test.each<[Partial<RuntimeDetailsPanelProps>, string, string]>([
    [{ backendOnline: null, isBackendStartupActive: true, apiKeyStatus: 'checking' }, 'Preparando', 'Verificando'],
    [{ backendOnline: false, apiKeyStatus: 'invalid' }, 'Indisponível', 'Não configurado'],
    [{ backendOnline: null, apiKeyStatus: 'missing' }, 'Indisponível', 'Não configurado'],
  ])('%o: engine %s, Gemini %s', (overrides, engine, gemini) => {
    renderPanel(overrides);
    expect(tiles()[0][1]).toBe(engine);
    expect(tiles()[3][1]).toBe(gemini);
  });

  test('offline with no issue held lists the offline issue and offers the retry, disabled while it runs', () => {
    const runtimeIssues = mergeStartupIssues({ backendOnline: false, backendStarting: false, startupIssue: null });
    const actions = renderPanel({ backendOnline: false, runtimeIssues });
    expect(screen.getByText('Recursos locais indisponíveis')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    expect(actions.onRetryBackendStartup).toHaveBeenCalledOnce();
  });

  test('while a retry runs the button reads "Tentando..." and is disabled', () => {
    renderPanel({ backendOnline: null, hasStartupIssue: true, isRetryingBackendStartup: true });
    expect(screen.getByRole('button', { name: 'Tentando...' })).toBeDisabled();
  });

  test.each<[string, Partial<RuntimeDetailsPanelProps>, string | null, string | null, string | null]>([
    [
      'an unknown total',
      {
        backendRuntimeDownloadMessage: 'Preparando download do backend local.',
        backendRuntimeDownloadCounters: '5.0 MB',
      },
      '5.0 MB',
      null,
      null,
    ],
    [
      'a known total',
      {
        backendRuntimeDownloadMessage: 'Baixando',
        backendRuntimeDownloadCounters: '1.0 MB / 4.0 MB',
        backendRuntimeTotalBytes: 4194304,
        backendRuntimeDownloadPercent: 25,
      },
      '1.0 MB / 4.0 MB',
      '25.0% do backend local',
      '25%',
    ],
  ])('the download box with %s', (_, overrides, counters, line, width) => {
    renderPanel({ showBackendRuntimeDownload: true, ...overrides });
    const bar = screen.getByRole('progressbar', { name: 'Download do backend local' });
    const box = bar.parentElement!;
    expect(box).toHaveTextContent(overrides.backendRuntimeDownloadMessage!);
    expect(box.querySelector('.font-mono')?.textContent ?? null).toBe(counters);
    expect(box.lastElementChild!.tagName === 'P' ? box.lastElementChild!.textContent : null).toBe(line);
    const fill = bar.firstElementChild as HTMLElement;
    if (width === null) expect(fill).toHaveClass('w-1/3', 'animate-pulse');
    else expect(fill.style.width).toBe(width);
  });

  test('an issue card shows its suggestions and, folded, its code, diagnosis and logs; only the stored one can be dismissed', () => {
    const stored = classifyStartupError('Falha ao baixar runtime: HTTP 503\n\tlinha a\n\tlinha b');
    const backendIssue: StartupIssue = {
      code: 'GPU_OLD',
      severity: 'warning',
      title: 'Driver antigo',
      message: 'Atualize.',
    };
    const actions = renderPanel({
      backendOnline: false,
      hasStartupIssue: true,
      runtimeIssues: [stored, backendIssue],
      isStoredStartupIssue: (issue) => issueKey(issue) === issueKey(stored),
    });
    const [first, second] = screen.getAllByRole('listitem').filter((item) => item.parentElement?.tagName === 'UL');
    expect(within(first).getByText('Como resolver:')).toBeInTheDocument();
    expect(
      within(first)
        .getAllByRole('listitem')
        .map((step) => step.textContent),
    ).toEqual(stored.solution);
    const details = first.querySelector('details')!;
    expect(details.open).toBe(false);
    expect(within(details).getByText('Detalhes técnicos').tagName).toBe('SUMMARY');
    expect(details).toHaveTextContent('Código: BACKEND_PACKAGE_DOWNLOAD_FAILED');
    expect(details).toHaveTextContent('Diagnóstico: Falha ao baixar runtime');
    expect(details.querySelector('pre')!.textContent).toBe('Falha ao baixar runtime: HTTP 503\nlinha a\nlinha b');
    fireEvent.click(within(first).getByRole('button', { name: 'Marcar como resolvido' }));
    expect(actions.onDismissStartupIssue).toHaveBeenCalledOnce();

    expect(within(second).queryByText('Como resolver:')).toBeNull();
    expect(within(second).queryByText(/Diagnóstico:/)).toBeNull();
    expect(second.querySelector('pre')).toBeNull();
    expect(within(second).queryByRole('button')).toBeNull();
  });

  test('a diagnostics answer with unknown severities, missing fields and huge logs renders', () => {
    const logs = Array.from({ length: 5000 }, (_, n) => `linha ${n} ${'x'.repeat(400)}`);
    const diagnostics = readRuntimeDiagnostics({
      issues: [
        { code: 'ODD', severity: 'catastrophic', logs, solution: ['passo', 7, null] },
        { code: 'BARE' },
        { severity: 'error', title: 'sem código' },
        'not an issue',
        { code: 'INFO', severity: 'info', title: 'Aviso', message: 'm', details: 12 },
      ],
      checks: 'not an object',
    });
    renderPanel({
      runtimeIssues: mergeStartupIssues({
        backendOnline: true,
        backendStarting: false,
        startupIssue: null,
        diagnosticIssues: diagnostics.issues,
      }),
    });
    const cards = screen.getAllByRole('listitem').filter((item) => item.parentElement?.tagName === 'UL');
    expect(cards).toHaveLength(3);
    expect(cards[2].querySelector('pre')!.textContent!.split('\n')).toHaveLength(5000);
    expect(
      within(cards[2])
        .getAllByRole('listitem')
        .map((step) => step.textContent),
    ).toEqual(['passo']);
  });
});

describe('the panel’s values', () => {
  test.each<[string | null, boolean, string]>([
    ['cuda:0', false, 'carregado'],
    ['CPU', true, 'carregado'],
    ['f16_native@cuda', false, 'Alta qualidade'],
    ['', true, 'Carregado'],
    [null, false, 'Não carregado'],
  ])('model device %s, loaded %s: "%s"', (device, loaded, label) => {
    expect(modelLabel(device === null ? null : { model_device: device }, loaded)).toBe(label);
  });

  test.each<[string, Parameters<typeof runtimeDownloadBox>, ReturnType<typeof runtimeDownloadBox>]>([
    ['no record, no retry', [null, false], { show: false, message: '', counters: null, totalBytes: 0, percent: 0 }],
    [
      'a retry before any record',
      [null, true],
      { show: true, message: 'Preparando download do backend local.', counters: null, totalBytes: 0, percent: 0 },
    ],
    [
      'a record without total',
      [{ status: 'downloading', downloaded_bytes: 5_242_880, total_bytes: null, message: '', source: null }, false],
      { show: true, message: '', counters: '5.0 MB', totalBytes: 0, percent: 0 },
    ],
    [
      'a record with its message during a retry',
      [
        { status: 'downloading', downloaded_bytes: 1024, total_bytes: 4096, message: 'Baixando runtime', source: null },
        true,
      ],
      { show: true, message: 'Baixando runtime', counters: '1.0 KB / 4.0 KB', totalBytes: 4096, percent: 25 },
    ],
  ])('%s', (_, args, box) => {
    expect(runtimeDownloadBox(...args)).toEqual(box);
  });
});
