import { invoke } from './commands';
import { desktopBridge } from './desktopBridge';

export interface NativeEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

// Subscribes to a native event. Unlistening stops delivery to the handler at
// once and asks the host to drop the subscription.
export async function listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<UnlistenFn> {
  const bridge = desktopBridge();
  const id = bridge.registerCallback((payload) => handler({ event, payload: payload as T }));
  try {
    await invoke('event.listen', { event, handler: id });
  } catch (error) {
    bridge.unregisterCallback(id);
    throw error;
  }
  return () => {
    bridge.unregisterCallback(id);
    invoke('event.unlisten', { event, handler: id }).catch(() => {
      // Nothing reaches the handler any more, whatever the host answers.
    });
  };
}
