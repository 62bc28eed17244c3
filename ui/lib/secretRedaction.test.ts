import { describe, expect, test } from 'vitest';

import { redactSecrets, redactSecretValues } from './secretRedaction';

const geminiKey = 'AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q';

describe('redactSecrets', () => {
  test.each([
    [`chave ${geminiKey} recusada`, 'chave [oculto] recusada'],
    ['Authorization: Bearer eyJhbGciOi.x-y_z', 'Authorization: [oculto]'],
    ['header bearer abc123==', 'header bearer [oculto]'],
    [
      'GET https://generativelanguage.googleapis.com/v1beta/models?key=abc&alt=sse',
      'GET https://generativelanguage.googleapis.com/v1beta/models?key=[oculto]&alt=sse',
    ],
    [
      'https://dist.example/a.zip?X-Amz-Signature=1&token=zzz#f',
      'https://dist.example/a.zip?X-Amz-Signature=[oculto]&token=[oculto]#f',
    ],
    [
      'https://b.s3.amazonaws.com/r.zip?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Date=20260101T000000Z&X-Amz-Security-Token=FwoG%2Fz&X-Amz-Signature=9f86d081884c7d65',
      'https://b.s3.amazonaws.com/r.zip?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Date=20260101T000000Z&X-Amz-Security-Token=[oculto]&X-Amz-Signature=[oculto]',
    ],
    ['HTTPS_PROXY=http://user:pw@host:3128', 'HTTPS_PROXY=http://user:[oculto]@host:3128'],
    ['proxy socks5://:p%40ss@10.0.0.1:1080 falhou', 'proxy socks5://:[oculto]@10.0.0.1:1080 falhou'],
    ['http://user@host:3128/a:b@c', 'http://user@host:3128/a:b@c'],
    ['MORVANE_BACKEND_RUNTIME_BEARER=s3cr3t MORVANE_PORT=1', 'MORVANE_BACKEND_RUNTIME_BEARER=[oculto] MORVANE_PORT=1'],
    ['{"api_key": "abc", "n": 1}', '{"api_key": "[oculto]", "n": 1}'],
    ["password='hunter2';", "password='[oculto]';"],
    ['x-goog-api-key: k-1', 'x-goog-api-key: [oculto]'],
    [
      "Falha ao baixar 'https://dist.example/runtime.zip': HTTP 404",
      "Falha ao baixar 'https://dist.example/runtime.zip': HTTP 404",
    ],
    ['Timeout aguardando evento backend-ready no stdout.', 'Timeout aguardando evento backend-ready no stdout.'],
  ])('%s', (text, expected) => {
    expect(redactSecrets(text)).toBe(expected);
    expect(redactSecrets(expected)).toBe(expected);
  });
});

describe('redactSecretValues', () => {
  test('hides members named like a secret and redacts texts at any depth, leaving the rest', () => {
    const checks = {
      ffmpeg: 'ok',
      env: { MORVANE_MODEL_DOWNLOAD_BEARER: 'abc', Authorization: { scheme: 'Bearer' }, HOME: '/root' },
      urls: [`https://x.example/?key=${geminiKey}`],
      sizes: [1, null, true],
    };
    expect(redactSecretValues(checks)).toEqual({
      ffmpeg: 'ok',
      env: { MORVANE_MODEL_DOWNLOAD_BEARER: '[oculto]', Authorization: '[oculto]', HOME: '/root' },
      urls: ['https://x.example/?key=[oculto]'],
      sizes: [1, null, true],
    });
  });
});
