import type { BackendClient } from './backendClient';

// One local generation at a time. The controller hands out the ticket of the
// running generation, tells late answers of an earlier one apart, records a
// request to stop, and aborts everything when the page goes away.

export type GenerationKind = 'generation' | 'recreation';

export interface GenerationTicket {
  readonly id: string;
  readonly mode: string;
  readonly kind: GenerationKind;
  readonly controller: AbortController;
  cancellationRequested: boolean;
}

export class GenerationController {
  current: GenerationTicket | null = null;

  begin(id: string, mode: string, kind: GenerationKind): GenerationTicket | null {
    if (this.current) return null;
    this.current = { id, mode, kind, controller: new AbortController(), cancellationRequested: false };
    return this.current;
  }

  isCurrent(ticket: GenerationTicket): boolean {
    return this.current === ticket;
  }

  // Only marks the ticket: the request goes on until the backend answers.
  requestCancellation(): GenerationTicket | null {
    if (this.current) this.current.cancellationRequested = true;
    return this.current;
  }

  finish(ticket: GenerationTicket): boolean {
    if (this.current !== ticket) return false;
    this.current = null;
    return true;
  }

  abandon(): GenerationTicket | null {
    const ticket = this.current;
    this.current = null;
    ticket?.controller.abort();
    return ticket;
  }
}

export function createGenerationId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `gen-${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

// Asks the backend to stop a generation; the answer is not read and a
// failure is not reported: the promise always resolves. Without an
// identifier nothing is sent.
export async function requestGenerationCancel(client: BackendClient, id: string): Promise<void> {
  if (id === '') return;
  try {
    await client.fetch(`/generate/cancel/${encodeURIComponent(id)}`, { method: 'POST' });
  } catch {
    // the backend may be gone or the identifier not encodable
  }
}
