import { afterEach, describe, expect, test } from 'vitest';

import { createBackendClient } from './backendClient';
import { GenerationController, createGenerationId, requestGenerationCancel } from './generationController';
import { startLoopbackBackend, type LoopbackBackend } from '../testing/loopbackBackend';

describe('GenerationController', () => {
  test('one ticket at a time: begin while running returns null and leaves the current ticket', () => {
    const controller = new GenerationController();
    const ticket = controller.begin('g-1', 'tts', 'generation')!;
    expect(ticket).toMatchObject({ id: 'g-1', mode: 'tts', kind: 'generation', cancellationRequested: false });
    expect(controller.begin('g-2', 'clone', 'recreation')).toBeNull();
    expect(controller.current).toBe(ticket);
    expect(controller.isCurrent(ticket)).toBe(true);
  });

  test('a ticket is current by identity, not by id', () => {
    const controller = new GenerationController();
    const first = controller.begin('same', 'tts', 'generation')!;
    controller.finish(first);
    const second = controller.begin('same', 'tts', 'generation')!;
    expect(controller.isCurrent(first)).toBe(false);
    expect(controller.isCurrent(second)).toBe(true);
  });

  test('finish with an abandoned ticket returns false and keeps the newer ticket', () => {
    const controller = new GenerationController();
    const abandoned = controller.begin('g-1', 'tts', 'generation')!;
    expect(controller.abandon()).toBe(abandoned);
    expect(abandoned.controller.signal.aborted).toBe(true);
    const newer = controller.begin('g-2', 'tts', 'generation')!;
    expect(controller.finish(abandoned)).toBe(false);
    expect(controller.current).toBe(newer);
    expect(controller.finish(newer)).toBe(true);
    expect(controller.current).toBeNull();
    expect(controller.finish(newer)).toBe(false);
  });

  test('a stop request only marks the ticket; the request goes on', () => {
    const controller = new GenerationController();
    expect(controller.requestCancellation()).toBeNull();
    const ticket = controller.begin('g-1', 'clone', 'generation')!;
    expect(controller.requestCancellation()).toBe(ticket);
    expect(ticket.cancellationRequested).toBe(true);
    expect(ticket.controller.signal.aborted).toBe(false);
    expect(controller.current).toBe(ticket);
  });

  test('abandon with nothing running returns null', () => {
    expect(new GenerationController().abandon()).toBeNull();
  });

  test('generation ids are fresh', () => {
    expect(createGenerationId()).not.toBe(createGenerationId());
  });
});

describe('the cancel request', () => {
  let backend: LoopbackBackend | undefined;
  afterEach(async () => {
    await backend?.close();
    backend = undefined;
  });

  test('posts the id, encoded, and ignores the answer', async () => {
    backend = await startLoopbackBackend(() => ({ status: 500, raw: 'no' }));
    await requestGenerationCancel(createBackendClient([]), 'gen 1/2');
    expect(backend.requests[0]).toMatchObject({ method: 'POST', path: '/generate/cancel/gen%201%2F2' });
  });

  test('an empty identifier sends nothing', async () => {
    backend = await startLoopbackBackend();
    await requestGenerationCancel(createBackendClient([]), '');
    expect(backend.requests).toEqual([]);
  });

  test('a backend that is gone is not reported', async () => {
    backend = await startLoopbackBackend();
    const url = backend.url;
    await backend.close();
    backend = undefined;
    window.__MORVANE_BACKEND_URL__ = url;
    await expect(requestGenerationCancel(createBackendClient([]), 'g')).resolves.toBeUndefined();
    delete window.__MORVANE_BACKEND_URL__;
  });
});
