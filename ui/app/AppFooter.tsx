import { useEffect, useState } from 'react';

import { readStoredText } from '../lib/localStore';
import { BACKEND_CODE_VERSION_KEY, changedEvent } from '../lib/storageKeys';

export function AppFooter({ version }: { version: string }) {
  const [codeVersion, setCodeVersion] = useState(() => readStoredText(BACKEND_CODE_VERSION_KEY) ?? '');

  useEffect(() => {
    const follow = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      setCodeVersion(typeof detail === 'string' ? detail : '');
    };
    const name = changedEvent(BACKEND_CODE_VERSION_KEY);
    window.addEventListener(name, follow);
    return () => window.removeEventListener(name, follow);
  }, []);

  return (
    <footer className="mt-auto flex flex-col items-center border-t border-border px-6 py-5">
      <p className="flex flex-wrap items-center justify-center gap-x-2 gap-y-1 text-center text-[11px] font-medium tracking-[0.18em] text-text-muted/75 uppercase">
        <span>Morvane Beta {version}</span>
        {codeVersion ? (
          <span className="inline-flex items-center gap-1 tracking-[0.1em]">
            <span aria-hidden="true">·</span>
            <span className="text-[#D97757]">BK</span>
            <span className="tracking-normal tabular-nums">{codeVersion}</span>
          </span>
        ) : null}
      </p>
    </footer>
  );
}
