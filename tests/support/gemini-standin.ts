import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach } from 'vitest';

import { startGeminiStandin, type GeminiStandin } from '../../ui/testing/geminiStandin';

export {
  startGeminiStandin,
  type GeminiFault,
  type GeminiLogEntry,
  type GeminiScript,
  type GeminiStandin,
} from '../../ui/testing/geminiStandin';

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

// One stand-in for a test file, its script and log reset before each test.
export function geminiStandinForFile(): { readonly standin: GeminiStandin } {
  const holder = { standin: undefined as unknown as GeminiStandin };
  beforeAll(async () => {
    holder.standin = await startGeminiStandin();
  });
  afterAll(async () => {
    await holder.standin?.close();
  });
  beforeEach(() => holder.standin.reset());
  return holder;
}

export interface StandinPageOptions {
  theme: 'light' | 'dark';
  viewport: { width: number; height: number };
}

// A page in a context of its own, motion reduced, in the given theme, whose
// Gemini requests reach the stand-in.
export async function newStandinPage(
  browser: Browser,
  standin: GeminiStandin,
  { theme, viewport }: StandinPageOptions,
): Promise<Page> {
  const context = await browser.newContext({ viewport, colorScheme: theme, reducedMotion: 'reduce' });
  await routeGeminiToStandin(context, standin);
  const page = await context.newPage();
  await page.addInitScript((theme) => localStorage.setItem('theme', theme), theme);
  return page;
}
