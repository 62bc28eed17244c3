import type { BrowserContext, Page } from 'playwright-core';

import type { GeminiStandin } from '../../ui/lib/testing/geminiStandin';

export { startGeminiStandin, type GeminiFault, type GeminiLogEntry, type GeminiScript, type GeminiStandin } from '../../ui/lib/testing/geminiStandin';

// The origin the release interface is built with.
export const REAL_GEMINI_ORIGIN = 'https://generativelanguage.googleapis.com';

// The page's requests to the real Gemini origin go to the stand-in instead;
// an answer that cannot be had (a dropped connection, a body cut mid-way)
// fails the page's request as a network failure.
export async function routeGeminiToStandin(target: BrowserContext | Page, standin: GeminiStandin): Promise<void> {
  await target.route(`${REAL_GEMINI_ORIGIN}/**`, async (route) => {
    const url = standin.url + route.request().url().slice(REAL_GEMINI_ORIGIN.length);
    try {
      const response = await route.fetch({ url, timeout: 0 });
      await route.fulfill({ response });
    } catch {
      await route.abort('failed').catch(() => {});
    }
  });
}
