import { desktopBridge } from './desktopBridge';

// Calls a command of the host. The host rejects with its own message text,
// which reaches the caller unchanged.
export function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return desktopBridge().invoke(command, args) as Promise<T>;
}
