import { useEffect, useRef, useState } from 'react';

import { parseJson } from '../lib/jsonValues';
import { readStoredText, removeStoredKey } from '../lib/localStore';
import { readStartupIssue, type StartupIssue } from '../lib/startupIssues';
import { BACKEND_STARTUP_ISSUE_KEY, changedEvent } from '../lib/storageKeys';

// A stored issue that cannot be read is removed; a missing one is null.
function takeStoredIssue(): StartupIssue | null {
  const text = readStoredText(BACKEND_STARTUP_ISSUE_KEY);
  if (text === null) return null;
  const issue = readStartupIssue(parseJson(text));
  if (!issue) removeStoredKey(BACKEND_STARTUP_ISSUE_KEY);
  return issue;
}

// The stored start-up issue, followed by event; an issue read or announced
// opens the status panel.
export function useStartupIssue(onIssue: () => void) {
  const [startupIssue, setStartupIssue] = useState(takeStoredIssue);
  const announce = useRef(onIssue);
  announce.current = onIssue;

  useEffect(() => {
    const follow = (event: Event) => {
      const issue = readStartupIssue((event as CustomEvent<unknown>).detail);
      setStartupIssue(issue);
      if (issue) announce.current();
    };
    const name = changedEvent(BACKEND_STARTUP_ISSUE_KEY);
    window.addEventListener(name, follow);
    // Read again once listening: the boot may have published an issue
    // between the first render and this subscription.
    const stored = takeStoredIssue();
    setStartupIssue(stored);
    if (stored) announce.current();
    return () => window.removeEventListener(name, follow);
  }, []);

  return { startupIssue, setStartupIssue };
}
