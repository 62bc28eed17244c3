import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import {
  classifyStartupError,
  issueKey,
  mergeStartupIssues,
  readStartupIssue,
  type StartupIssue,
} from './startupIssues';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-01-02T03:04:05.678Z'));
});
afterEach(() => {
  vi.useRealTimers();
});

describe('classifyStartupError', () => {
  test.each([
    ['Assinatura do manifesto invalida', 'BACKEND_PACKAGE_SIGNATURE_INVALID'],
    ['bad SIGNATURE and download', 'BACKEND_PACKAGE_SIGNATURE_INVALID'],
    ['SHA256 diferente', 'BACKEND_PACKAGE_INTEGRITY_FAILED'],
    ['sha-256 mismatch', 'BACKEND_PACKAGE_INTEGRITY_FAILED'],
    ['Checksum errado', 'BACKEND_PACKAGE_INTEGRITY_FAILED'],
    ['wrong Hash', 'BACKEND_PACKAGE_INTEGRITY_FAILED'],
    ['Falha ao extrair arquivo', 'BACKEND_PACKAGE_EXTRACTION_FAILED'],
    ['Extracao incompleta', 'BACKEND_PACKAGE_EXTRACTION_FAILED'],
    ['EXTRAÇÃO falhou', 'BACKEND_PACKAGE_EXTRACTION_FAILED'],
    ['could not extract', 'BACKEND_PACKAGE_EXTRACTION_FAILED'],
    ['Invalid ZIP archive', 'BACKEND_PACKAGE_EXTRACTION_FAILED'],
    ['servidor respondeu HTTP 404', 'BACKEND_PACKAGE_DOWNLOAD_FAILED'],
    ['servidor respondeu http 503', 'BACKEND_PACKAGE_DOWNLOAD_FAILED'],
    ['Not Found', 'BACKEND_PACKAGE_DOWNLOAD_FAILED'],
    ['Connection reset', 'BACKEND_PACKAGE_DOWNLOAD_FAILED'],
    ['DNS lookup failed', 'BACKEND_PACKAGE_DOWNLOAD_FAILED'],
    ['Falha no bootstrap do runtime on-demand: download interrompido', 'BACKEND_PACKAGE_DOWNLOAD_FAILED'],
    ['Runtime On-Demand nao configurado', 'BACKEND_RUNTIME_BOOTSTRAP_FAILED'],
    ['falha no bootstrap do runtime on-demand', 'BACKEND_RUNTIME_BOOTSTRAP_FAILED'],
    ['python314.dll ausente', 'BACKEND_DLL_MISSING'],
    ['The specified module could not be found.', 'BACKEND_DLL_MISSING'],
    ['python3 saiu', 'BACKEND_DLL_MISSING'],
    ['Sidecar ausente', 'BACKEND_SIDECAR_MISSING'],
    ["Falha ao iniciar '/opt/morvane-backend'", 'BACKEND_SIDECAR_MISSING'],
    ['Nao foi encontrado sidecar', 'BACKEND_SIDECAR_MISSING'],
    ['TIMEOUT ao iniciar', 'BACKEND_START_TIMEOUT'],
    [
      'Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\n\t[stderr] carregando',
      'BACKEND_START_TIMEOUT',
    ],
    [
      'Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\n\t[stderr] checksum errado',
      'BACKEND_PACKAGE_INTEGRITY_FAILED',
    ],
    ['algo inesperado', 'BACKEND_START_FAILURE'],
    ['', 'BACKEND_START_FAILURE'],
  ])('%j → %s', (text, code) => {
    expect(classifyStartupError(text).code).toBe(code);
  });

  test.each([
    {
      code: 'BACKEND_PACKAGE_SIGNATURE_INVALID',
      text: 'signature',
      title: 'Pacote não pôde ser autenticado',
      message: 'A verificação de segurança do pacote local falhou.',
      solution: [
        'Tente a etapa novamente.',
        'Se continuar, atualize o app; não use o pacote rejeitado.',
        'Envie o relatório técnico ao suporte.',
      ],
    },
    {
      code: 'BACKEND_PACKAGE_INTEGRITY_FAILED',
      text: 'hash',
      title: 'Pacote recebido está incompleto',
      message: 'A integridade do download não corresponde ao pacote publicado.',
      solution: [
        'Tente a etapa novamente para refazer o download.',
        'Verifique se a conexão não está sendo interrompida.',
        'Se continuar, envie o relatório ao suporte.',
      ],
    },
    {
      code: 'BACKEND_PACKAGE_EXTRACTION_FAILED',
      text: 'extract',
      title: 'Pacote não pôde ser instalado',
      message: 'O download terminou, mas a extração local falhou.',
      solution: [
        'Tente a etapa novamente.',
        'Confirme que há espaço livre e que o antivírus não bloqueou a pasta do app.',
        'Envie o relatório ao suporte se persistir.',
      ],
    },
    {
      code: 'BACKEND_PACKAGE_DOWNLOAD_FAILED',
      text: 'download',
      title: 'Download do componente local falhou',
      message: 'O componente necessário não pôde ser baixado agora.',
      solution: [
        'Verifique a conexão e tente esta etapa novamente.',
        'Se o erro persistir, confirme que está usando a versão mais recente do app.',
        'Envie o relatório técnico ao suporte.',
      ],
    },
    {
      code: 'BACKEND_RUNTIME_BOOTSTRAP_FAILED',
      text: 'runtime on-demand',
      title: 'Falha ao preparar o motor local',
      message: 'O app não conseguiu preparar o motor local neste computador.',
      solution: [
        'Tente esta etapa novamente.',
        'Atualize o app se houver uma versão disponível.',
        'Envie o relatório técnico ao suporte se persistir.',
      ],
    },
    {
      code: 'BACKEND_DLL_MISSING',
      text: 'dll',
      title: 'Componente do Windows ausente',
      message: 'O motor local não iniciou porque uma dependência do Windows não está disponível.',
      solution: [
        'Reinstale a versão mais recente do app.',
        'Atualize o Microsoft Visual C++ Redistributable x64.',
        'Abra o app novamente.',
      ],
    },
    {
      code: 'BACKEND_SIDECAR_MISSING',
      text: 'sidecar',
      title: 'Motor local não encontrado',
      message: 'Um componente necessário não foi localizado na instalação.',
      solution: ['Reinstale a versão mais recente do app.', 'Se continuar, envie o relatório técnico ao suporte.'],
    },
    {
      code: 'BACKEND_START_TIMEOUT',
      text: 'timeout',
      title: 'O preparo demorou mais que o esperado',
      message: 'O motor local não ficou pronto dentro do tempo esperado.',
      solution: [
        'Tente esta etapa novamente.',
        'Verifique se antivírus ou firewall bloqueou o app.',
        'Envie o relatório técnico ao suporte.',
      ],
    },
    {
      code: 'BACKEND_START_FAILURE',
      text: 'nada',
      title: 'Falha ao iniciar os recursos locais',
      message: 'O Morvane não conseguiu iniciar os recursos locais de voz.',
      solution: [
        'Tente esta etapa novamente.',
        'Atualize ou reinstale o app se o problema persistir.',
        'Envie o relatório técnico ao suporte.',
      ],
    },
  ])('$code has its texts verbatim', ({ code, text, title, message, solution }) => {
    expect(classifyStartupError(text)).toEqual({
      code,
      severity: 'error',
      title,
      message,
      details: text,
      solution,
      logs: [text],
      created_at: '2026-01-02T03:04:05.678Z',
    });
  });

  test('keeps the raw text untrimmed and the last 20 non-empty lines, trimmed, across CRLF', () => {
    const lines = Array.from({ length: 30 }, (_, i) => `  linha ${i + 1}\t`);
    const text = `\r\n${lines.join('\r\n\r\n   \r\n')}\n`;
    const issue = classifyStartupError(text);
    expect(issue.details).toBe(text);
    expect(issue.logs).toEqual(Array.from({ length: 20 }, (_, i) => `linha ${i + 11}`));
  });

  test('an empty text gives empty details and no log lines', () => {
    expect(classifyStartupError('')).toMatchObject({ details: '', logs: [] });
  });
});

const issue = (code: string, severity: string, created_at?: string): StartupIssue => ({
  code,
  severity,
  title: code,
  message: '',
  ...(created_at ? { created_at } : {}),
});

describe('mergeStartupIssues', () => {
  const codes = (issues: StartupIssue[]) => issues.map((entry) => `${entry.code}:${entry.severity}`);

  test.each([
    {
      name: 'offline, not starting, no stored issue: the offline issue',
      input: { backendOnline: false, backendStarting: false, startupIssue: null },
      expected: ['BACKEND_OFFLINE:error'],
    },
    {
      name: 'offline while starting: nothing',
      input: { backendOnline: false, backendStarting: true, startupIssue: null },
      expected: [],
    },
    {
      name: 'online state unknown: nothing',
      input: { backendOnline: null, backendStarting: false, startupIssue: null, diagnosticIssues: [] },
      expected: [],
    },
    {
      name: 'a stored issue suppresses the offline issue',
      input: { backendOnline: false, backendStarting: false, startupIssue: issue('BACKEND_START_FAILURE', 'error') },
      expected: ['BACKEND_START_FAILURE:error'],
    },
    {
      name: 'a backend warning comes after the stored error',
      input: {
        backendOnline: true,
        backendStarting: false,
        startupIssue: issue('BACKEND_START_FAILURE', 'error', '2026-01-01T00:00:00.000Z'),
        diagnosticIssues: [issue('GPU_DRIVER_OLD', 'warning', '2026-01-03T00:00:00.000Z')],
      },
      expected: ['BACKEND_START_FAILURE:error', 'GPU_DRIVER_OLD:warning'],
    },
    {
      name: 'a backend issue with the stored code replaces it',
      input: {
        backendOnline: true,
        backendStarting: false,
        startupIssue: issue('SHARED', 'error'),
        diagnosticIssues: [issue('SHARED', 'warning')],
      },
      expected: ['SHARED:warning'],
    },
    {
      name: 'by severity, then newest first, undated last, unknown severities at the end',
      input: {
        backendOnline: true,
        backendStarting: false,
        startupIssue: null,
        diagnosticIssues: [
          issue('I1', 'info'),
          issue('X1', 'fatal'),
          issue('E_UNDATED_1', 'error'),
          issue('E_OLD', 'error', '2026-01-01T00:00:00.000Z'),
          issue('W1', 'warning'),
          issue('E_UNDATED_2', 'error'),
          issue('E_NEW', 'error', '2026-01-05T00:00:00.000Z'),
        ],
      },
      expected: [
        'E_NEW:error',
        'E_OLD:error',
        'E_UNDATED_1:error',
        'E_UNDATED_2:error',
        'W1:warning',
        'I1:info',
        'X1:fatal',
      ],
    },
    {
      name: 'a later backend issue with an earlier code keeps the earlier place',
      input: {
        backendOnline: true,
        backendStarting: false,
        startupIssue: null,
        diagnosticIssues: [issue('A', 'error'), issue('B', 'error'), { ...issue('A', 'error'), title: 'segundo' }],
      },
      expected: ['A:error', 'B:error'],
    },
  ])('$name', ({ input, expected }) => {
    expect(codes(mergeStartupIssues(input))).toEqual(expected);
  });

  test('the offline issue has its texts', () => {
    expect(mergeStartupIssues({ backendOnline: false, backendStarting: false, startupIssue: null })).toEqual([
      {
        code: 'BACKEND_OFFLINE',
        severity: 'error',
        title: 'Recursos locais indisponíveis',
        message: 'O motor local não está acessível. Os recursos de nuvem continuam disponíveis.',
        solution: [
          'Use Tentar novamente para preparar somente o motor local.',
          'Se o problema continuar, abra os detalhes técnicos e copie o relatório para o suporte.',
          'Reinstale apenas se o suporte confirmar que o runtime local está danificado.',
        ],
      },
    ]);
  });

  test('issueKey joins code and severity', () => {
    expect(issueKey(issue('BACKEND_OFFLINE', 'error'))).toBe('BACKEND_OFFLINE:error');
  });
});

describe('readStartupIssue', () => {
  test.each([
    { value: null, expected: null },
    { value: 'texto', expected: null },
    { value: [], expected: null },
    { value: { title: 'sem código' }, expected: null },
    { value: { code: 'X' }, expected: { code: 'X', severity: 'error', title: '', message: '' } },
    {
      value: {
        code: 'X',
        severity: 'warning',
        title: 'T',
        message: 'M',
        details: 5,
        solution: ['a', 2, 'b'],
        logs: 'x',
        created_at: 7,
      },
      expected: { code: 'X', severity: 'warning', title: 'T', message: 'M', solution: ['a', 'b'] },
    },
  ])('$value', ({ value, expected }) => {
    expect(readStartupIssue(value)).toEqual(expected);
  });
});
