// The boot publishes its records while the page mounts: a record published
// after the page's first render but before its listeners are in place (a
// layout effect stands for that moment) must still reach the page.
import { render, screen } from '@testing-library/react';
import { useLayoutEffect } from 'react';
import { afterEach, describe, expect, test } from 'vitest';

import { publishStartupIssue, publishStartupStatus, startupStatus } from './backendStartup';
import type { StartupIssue } from '../lib/startupIssues';
import { BACKEND_STARTUP_STATUS_KEY } from '../lib/storageKeys';
import { useStartupIssue } from './useStartupIssue';
import { useStartupStatus } from './useStartupStatus';

afterEach(() => localStorage.clear());

function PublishBeforeListening({ publish }: { publish: () => void }) {
  useLayoutEffect(publish, [publish]);
  return null;
}

function StatusProbe() {
  const status = useStartupStatus();
  return <p data-testid="shown">{status?.status ?? 'none'}</p>;
}

const issue: StartupIssue = {
  code: 'BACKEND_SIDECAR_MISSING',
  severity: 'error',
  title: 'Motor local não encontrado',
  message: 'm',
};

describe('start-up status published while the page mounts', () => {
  test.each<{ earlier: 'starting' | 'failed' | null; published: 'starting' | 'failed' }>([
    { earlier: null, published: 'starting' },
    { earlier: 'failed', published: 'starting' },
    { earlier: 'starting', published: 'failed' },
  ])('stored from before: $earlier; published: $published, which is shown', ({ earlier, published }) => {
    if (earlier !== null) localStorage.setItem(BACKEND_STARTUP_STATUS_KEY, JSON.stringify(startupStatus(earlier)));
    render(
      <>
        <StatusProbe />
        <PublishBeforeListening publish={() => publishStartupStatus(startupStatus(published))} />
      </>,
    );
    expect(screen.getByTestId('shown')).toHaveTextContent(published);
  });
});

describe('start-up issue published while the page mounts', () => {
  test('is shown and opens the status panel', () => {
    let opened = 0;
    function IssueProbe() {
      const { startupIssue } = useStartupIssue(() => (opened += 1));
      return <p data-testid="shown">{startupIssue?.code ?? 'none'}</p>;
    }
    render(
      <>
        <IssueProbe />
        <PublishBeforeListening publish={() => publishStartupIssue(issue)} />
      </>,
    );
    expect(screen.getByTestId('shown')).toHaveTextContent(issue.code);
    expect(opened).toBeGreaterThan(0);
  });
});
