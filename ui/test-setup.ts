import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

// Run before each file: the worker's modules and jsdom outlive the files
// before it, and no file may see what an earlier one left.
vi.resetModules();
globalThis.localStorage?.clear();
globalThis.sessionStorage?.clear();

// A wait for the page gives up after real time, which a small, busy
// machine needs far more of than the default 1 s; a test that passes is no
// slower for it.
configure({ asyncUtilTimeout: 10_000 });

afterEach(cleanup);
