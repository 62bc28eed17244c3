import type { BrowserContext, Page } from 'playwright-core';
import { afterEach } from 'vitest';

import type { AppInChromium } from './app-in-chromium';
import { startStandinBackend, type StandinBackend } from './standin-backend';
import { addStandinBridge, type StandinBridgeOptions } from './standin-bridge';

type Theme = 'light' | 'dark';

export interface OpenAppOptions {
  // the stand-in backend's scenario; without one no backend is started
  scenario?: object;
  // the context's colour scheme, also stored as the app's theme unless
  // `seedTheme` is false (the app then follows the scheme)
  theme?: Theme;
  seedTheme?: boolean;
  // local-storage entries the first load of the tab finds (a reload keeps
  // what the page made of them)
  stored?: Record<string, string>;
  viewport?: { width: number; height: number };
  locale?: string;
  permissions?: string[];
  // the page's clock is installed at `time` and paused a minute on
  time?: Date;
  // the host's bridge, or none: the page then finds the backend by its
  // stored address
  bridge?: StandinBridgeOptions | false;
  // with a backend the bridge answers the start with it; else the test
  // settles each start
  answerStart?: boolean;
  // scripts of the test's own, run before the bridge is installed
  beforeLoad?: (page: Page) => Promise<unknown>;
  // the clock runs one status period on, so that the first poll finds the
  // backend online and the lists load
  firstPoll?: boolean;
  // a context of the test's own, kept between pages
  context?: BrowserContext;
}

export const T0 = new Date('2026-05-01T10:00:00.000Z');
const STATUS_PERIOD_MS = 5000;

export interface AppOpener {
  open(options?: OpenAppOptions): Promise<Page>;
  // the stand-in started by the last `open` of the test
  readonly backend: StandinBackend;
}

// Opens the app from the asset server in a fresh context: a stand-in
// backend, a clock paused a minute on (the installed clock runs meanwhile,
// however slowly the machine goes, and a pause at a time it has passed
// fails), the theme and stored values seeded, and the stand-in bridge. The
// backend ends with each test.
export function appOpener(session: AppInChromium): AppOpener {
  let backend: StandinBackend | undefined;
  const started: StandinBackend[] = [];
  afterEach(async () => {
    await Promise.all(started.splice(0).map((each) => each.close()));
    backend = undefined;
  });

  async function open(options: OpenAppOptions = {}): Promise<Page> {
    const {
      scenario,
      theme = 'light',
      seedTheme = true,
      stored = {},
      viewport = { width: 1100, height: 720 },
      locale,
      permissions = [],
    } = options;
    const { time = T0, bridge = {}, answerStart = true, beforeLoad, firstPoll = false } = options;
    if (scenario) {
      backend = await startStandinBackend(scenario, [session.server.url]);
      started.push(backend);
    }
    const context =
      options.context ??
      (await session.browser.newContext({ viewport, colorScheme: theme, reducedMotion: 'reduce', locale }));
    if (permissions.length) await context.grantPermissions(permissions, { origin: session.server.url });
    const page = await context.newPage();
    await page.clock.install({ time });
    await page.clock.pauseAt(new Date(time.getTime() + 60_000));
    const items = {
      ...(seedTheme ? { theme } : {}),
      ...stored,
      ...(bridge === false && backend ? { morvane_backend_base_url: backend.url } : {}),
    };
    await page.addInitScript((values) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
    }, items);
    await beforeLoad?.(page);
    if (bridge !== false) {
      const startReply =
        backend && answerStart
          ? { port: backend.port, base_url: backend.url, source: 'custom_env', backend_code_version: null }
          : undefined;
      await addStandinBridge(page, startReply ? { ...bridge, startReply } : bridge);
    }
    await page.goto(`${session.server.url}/`);
    if (firstPoll) await page.clock.runFor(STATUS_PERIOD_MS);
    return page;
  }

  return {
    open,
    get backend() {
      if (!backend) throw new Error('no stand-in backend in this test');
      return backend;
    },
  };
}
