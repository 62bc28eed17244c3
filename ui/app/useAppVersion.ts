import { useEffect, useState } from 'react';

import { getVersion } from '../lib/hostBridge';

export const FALLBACK_APP_VERSION = '1.0.3-beta.15';

// The version that the desktop shell reports; the fallback until it does,
// and when it cannot.
export function useAppVersion(): string {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let mounted = true;
    getVersion()
      .then((answer) => {
        if (mounted && typeof answer === 'string' && answer !== '') setVersion(answer);
      })
      .catch(() => {
        if (mounted) setVersion((current) => current ?? FALLBACK_APP_VERSION);
      });
    return () => {
      mounted = false;
    };
  }, []);
  return version ?? FALLBACK_APP_VERSION;
}
