import { describe, expect, test } from 'vitest';

import { classifyStartupError, type StartupIssue } from '../lib/startupIssues';
import { buildDiagnosticsReport, type DiagnosticsReportInput } from './diagnosticsReport';

const now = new Date('2026-05-01T10:00:00.123Z');
const report = (input: Partial<DiagnosticsReportInput>) =>
  buildDiagnosticsReport({ now, backendOnline: null, issues: [], checks: null, ...input });

const warning: StartupIssue = {
  code: 'GPU_DRIVER_OLD',
  severity: 'warning',
  title: 'Driver antigo',
  message: 'Atualize o driver.',
  details: '',
  solution: ['Baixe o driver.', 'Reinicie.'],
  logs: ['a', 'b'],
};

describe('buildDiagnosticsReport', () => {
  test.each<[string, Partial<DiagnosticsReportInput>, string[]]>([
    ['nothing to tell', {}, ['Morvane diagnostics - 2026-05-01T10:00:00.123Z', 'Backend online: null']],
    [
      'online, empty checks',
      { backendOnline: true, checks: {} },
      ['Morvane diagnostics - 2026-05-01T10:00:00.123Z', 'Backend online: true'],
    ],
    [
      'an issue with empty details, two suggestions and two log lines',
      { backendOnline: false, issues: [warning] },
      [
        'Morvane diagnostics - 2026-05-01T10:00:00.123Z',
        'Backend online: false',
        '',
        '[WARNING] GPU_DRIVER_OLD - Driver antigo',
        'Atualize o driver.',
        'Solucoes sugeridas:',
        '1. Baixe o driver.',
        '2. Reinicie.',
        'Logs:',
        '- a',
        '- b',
      ],
    ],
    [
      'an issue with only its required fields, and checks with profile ids',
      {
        issues: [{ code: 'X', severity: 'notice', title: 'T', message: 'M', solution: [], logs: [] }],
        checks: { q8_native: { installed: true }, active: 'f16_native', list: ['q8_native', 3] },
      },
      [
        'Morvane diagnostics - 2026-05-01T10:00:00.123Z',
        'Backend online: null',
        '',
        '[NOTICE] X - T',
        'M',
        '',
        'Checks:',
        '{',
        '  "Leve": {',
        '    "installed": true',
        '  },',
        '  "active": "Alta qualidade",',
        '  "list": [',
        '    "Leve",',
        '    3',
        '  ]',
        '}',
      ],
    ],
  ])('%s', (_, input, lines) => {
    const text = report(input);
    expect(text.split('\n')).toEqual(lines);
    expect(text.endsWith('\n')).toBe(false);
  });

  test('the classified host message comes with its details and logs', () => {
    const issue = classifyStartupError(
      'Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\n\t[stderr] carregando',
    );
    const lines = report({ issues: [issue] }).split('\n');
    expect(lines.slice(2, 6)).toEqual([
      '',
      '[ERROR] BACKEND_START_TIMEOUT - O preparo demorou mais que o esperado',
      'O motor local não ficou pronto dentro do tempo esperado.',
      'Detalhes: Timeout aguardando evento backend-ready no stdout.',
    ]);
    expect(lines.slice(-4)).toEqual([
      'Logs:',
      '- Timeout aguardando evento backend-ready no stdout.',
      '- Logs recentes:',
      '- [stderr] carregando',
    ]);
  });

  test('carries no credential from details, logs or checks', () => {
    const key = 'AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q';
    const text = report({
      issues: [
        {
          ...warning,
          details: `GET https://generativelanguage.googleapis.com/v1beta/models?key=${key}`,
          logs: [
            'MORVANE_BACKEND_RUNTIME_BEARER=tok-123',
            'Authorization: Bearer tok-456',
            'HTTPS_PROXY=http://user:pw-321@host:3128',
            "Falha ao baixar 'https://b.s3.amazonaws.com/r.zip?X-Amz-Date=1&X-Amz-Signature=sig-654': HTTP 403",
          ],
        },
      ],
      checks: {
        env: { MORVANE_MODEL_DOWNLOAD_BEARER: 'tok-789', HTTP_PROXY: 'http://u:pw-987@proxy:8080' },
        gemini: key,
      },
    });
    for (const secret of [key, 'tok-123', 'tok-456', 'tok-789', 'pw-321', 'sig-654', 'pw-987'])
      expect(text).not.toContain(secret);
    expect(text).toContain('- HTTPS_PROXY=http://user:[oculto]@host:3128');
    expect(text).toContain('- MORVANE_BACKEND_RUNTIME_BEARER=[oculto]');
    expect(text).toContain('"MORVANE_MODEL_DOWNLOAD_BEARER": "[oculto]"');
  });
});

describe('the report hides every credential shape a message may quote', () => {
  const pem = String.raw`-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0B\n-----END PRIVATE KEY-----\n`;
  test.each<[string, string, string]>([
    [
      'a JSON text quoted inside a message',
      String.raw`resposta: "{\"token\":\"tok-1\",\"n\":1}"`,
      String.raw`resposta: "{\"token\":\"[oculto]\",\"n\":1}"`,
    ],
    ['a Cookie header, every cookie of it', 'Cookie: sessao=tok-2; outro=tok-3', 'Cookie: [oculto]'],
    ['a Set-Cookie header with its attributes', 'Set-Cookie: id=tok-4; Path=/; HttpOnly', 'Set-Cookie: [oculto]'],
    ['a private key member', `{"private_key": "${pem}", "n": 1}`, '{"private_key": "[oculto]", "n": 1}'],
    ['a member named just key', '{"key": "tok-5", "nome": "x"}', '{"key": "[oculto]", "nome": "x"}'],
    ['--token VALUE', 'backend --token tok-6 --port 0', 'backend --token [oculto] --port 0'],
    ['--api-key "VALUE"', 'cli --api-key "tok 7" -v', 'cli --api-key [oculto] -v'],
    ['an OpenAI-style key', 'chave sk-proj-Ab12Cd34Ef56Gh78Ij90 recusada', 'chave [oculto] recusada'],
    ['a Hugging Face token', 'HF hf_AbCdEfGhIjKlMnOpQrStUv falhou', 'HF [oculto] falhou'],
    ['a GitHub token', 'git ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789', 'git [oculto]'],
    ['a Slack token', 'slack xoxb-1234-5678-AbCdEf', 'slack [oculto]'],
    ['a quoted value with spaces', '{"password": "a b c", "n": 1}', '{"password": "[oculto]", "n": 1}'],
    ['a quoted value with an escaped quote', String.raw`{"secret": "a \"b\" c"}`, '{"secret": "[oculto]"}'],
    ['a value with commas', 'token=abc,def n=1', 'token=[oculto] n=1'],
    ['a value followed by the next member', '{"token": 12345, "n": 1}', '{"token": [oculto], "n": 1}'],
    ['a password holding "@"', 'HTTPS_PROXY=http://user:p@ss@host:3128', 'HTTPS_PROXY=http://user:[oculto]@host:3128'],
    [
      'words that only look like names',
      'monkey: 1 keys=2 task-1234567890abcdefghij',
      'monkey: 1 keys=2 task-1234567890abcdefghij',
    ],
  ])('%s', (_, line, shown) => {
    const text = report({ issues: [{ ...warning, logs: [line] }] });
    expect(text.split('\n').at(-1)).toBe(`- ${shown}`);
    expect(
      buildDiagnosticsReport({ now, backendOnline: null, issues: [{ ...warning, logs: [shown] }], checks: null }),
    ).toBe(text);
  });

  test('members named private_key, key or cookie in the checks are hidden', () => {
    const text = report({ checks: { private_key: 'tok-8', key: 'tok-9', cookie: 'tok-10', keys: 3 } });
    for (const secret of ['tok-8', 'tok-9', 'tok-10']) expect(text).not.toContain(secret);
    expect(text).toContain('"keys": 3');
  });
});
