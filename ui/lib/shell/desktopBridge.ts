// The object that the desktop host's start-up script puts in the page.

export interface DesktopBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  registerCallback(callback: (payload: unknown) => void): number;
  unregisterCallback(id: number): void;
  deliver(id: number, payloadJson: string): void;
}

declare global {
  interface Window {
    __MORVANE_BRIDGE__?: DesktopBridge;
  }
}

export function desktopBridge(): DesktopBridge {
  const bridge = typeof window === 'undefined' ? undefined : window.__MORVANE_BRIDGE__;
  if (!bridge) throw new TypeError('A ponte do aplicativo desktop não está disponível nesta página.');
  return bridge;
}
