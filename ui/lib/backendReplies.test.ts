import { describe, expect, test } from 'vitest';

import { failedReplyMessage, readReplyJson, readReplyJsonOrEmpty } from './backendReplies';
import { errorText } from './errorText';

describe('failed replies', () => {
  test.each([
    { body: '{"detail":"Perfil desconhecido"}', fallback: undefined, expected: 'Perfil desconhecido' },
    { body: '{"detail":""}', fallback: undefined, expected: 'HTTP 500' },
    {
      body: '{"detail":{"message":"x"}}',
      fallback: 'Falha ao trocar dispositivo.',
      expected: 'Falha ao trocar dispositivo.',
    },
    { body: '<html>erro</html>', fallback: undefined, expected: 'HTTP 500' },
    { body: '', fallback: 'Falha própria', expected: 'Falha própria' },
  ])('$body → $expected', async ({ body, fallback, expected }) => {
    expect(await failedReplyMessage(new Response(body, { status: 500 }), fallback)).toBe(expected);
  });

  test('a body that is not JSON fails the strict reading and is empty for the lenient one', async () => {
    await expect(readReplyJson(new Response('nope'))).rejects.toThrow(SyntaxError);
    expect(await readReplyJsonOrEmpty(new Response('nope'))).toEqual({});
  });
});

describe('errorText', () => {
  test.each([
    [new Error('Falha real'), undefined, 'Falha real'],
    [new Error(''), 'texto do chamador', 'texto do chamador'],
    ['uma string', undefined, 'erro desconhecido'],
    [{ message: 'objeto qualquer' }, 'reserva', 'reserva'],
    [new DOMException('Abortado', 'AbortError'), undefined, 'Abortado'],
    [null, undefined, 'erro desconhecido'],
  ])('%o', (error, fallback, expected) => {
    expect(errorText(error, fallback)).toBe(expected);
  });
});
