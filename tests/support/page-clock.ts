import type { Page } from 'playwright-core';
import { expect } from 'vitest';

// Moves the page's clock on, a step at a time, until the condition holds
// (the page's answers come in between steps).
export async function runUntil(page: Page, condition: () => Promise<boolean>, step = 1000) {
  await expect
    .poll(
      async () => {
        if (await condition()) return true;
        await page.clock.runFor(step);
        return condition();
      },
      { timeout: 20_000, interval: 100 },
    )
    .toBe(true);
}
