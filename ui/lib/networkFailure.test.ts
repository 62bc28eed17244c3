import { describe, expect, test } from 'vitest';

import { failureText, isNetworkFailure } from './networkFailure';

const NETWORK = 'Sem conexão.';

describe('a failure as the user reads it', () => {
  test.each([
    ['Chromium’s failed request', new TypeError('Failed to fetch'), true, NETWORK],
    ['WebKit’s failed request', new TypeError('Load failed'), true, NETWORK],
    ['WebKit’s dropped connection', new TypeError('The network connection was lost.'), true, NETWORK],
    ['a backend’s detail', new Error('Sem memória.'), false, 'Sem memória.'],
    ['a detail that names a failed fetch', new Error('Failed to fetch model'), false, 'Failed to fetch model'],
    ['an error without a message', new Error(''), false, 'Falhou.'],
    ['a thrown text', 'x', false, 'Falhou.'],
  ])('%s', (_, failure, network, text) => {
    expect(isNetworkFailure(failure)).toBe(network);
    expect(failureText(failure, NETWORK, 'Falhou.')).toBe(text);
  });
});
