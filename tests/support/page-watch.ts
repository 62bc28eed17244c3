import type { Page } from 'playwright-core';

declare global {
  interface Window {
    // whether each watched state has held since its watch began
    __watched?: boolean[];
  }
}

// Checks that hold once the page has passed through a state at any moment
// since the watch began, so that a state it leaves between two looks (a
// step's progress, a short sample played out, on a busy machine) still
// counts.

export async function watchForText(page: Page, text: string): Promise<() => Promise<boolean>> {
  const id = await page.evaluate((text) => {
    const watched = (window.__watched ??= []);
    const id = watched.push(false) - 1;
    const look = () => (watched[id] ||= document.body.textContent!.includes(text));
    if (!look()) {
      const observer = new MutationObserver(() => look() && observer.disconnect());
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    }
    return id;
  }, text);
  return () => page.evaluate((id) => window.__watched![id], id);
}

// The audio element labelled `label` played: its time moved while it was not paused.
export async function watchForPlayback(page: Page, label: string): Promise<() => Promise<boolean>> {
  const id = await page.evaluate((label) => {
    const watched = (window.__watched ??= []);
    const id = watched.push(false) - 1;
    const onTime = (event: Event) => {
      const audio = event.target as HTMLMediaElement;
      if (audio.getAttribute('aria-label') !== label || audio.paused || audio.currentTime <= 0) return;
      watched[id] = true;
      document.removeEventListener('timeupdate', onTime, true);
    };
    // media events do not bubble, but an ancestor's capture sees them
    document.addEventListener('timeupdate', onTime, true);
    return id;
  }, label);
  return () => page.evaluate((id) => window.__watched![id], id);
}
