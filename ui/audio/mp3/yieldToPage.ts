// Lets the page paint and handle input between slices of long work. A
// message task comes back at once, without the clamping that nested timers
// get; the channel is closed after its one message so nothing stays open.
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });
}
