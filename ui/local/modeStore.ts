// The state of a mode's flow that lives outside React: the page reads it
// with useSyncExternalStore, and every change is told to the listeners.

export class ModeStore<State extends object> {
  private readonly listeners = new Set<() => void>();

  constructor(private state: State) {}

  getState = (): State => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  protected update(change: Partial<State>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
