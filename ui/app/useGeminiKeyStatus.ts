import { useCallback, useEffect, useRef, useState } from 'react';

import { checkGeminiKeyStatus, type GeminiKeyCheck } from '../gemini/keys/geminiKeyStatus';

export type ApiKeyStatus = GeminiKeyCheck | 'checking';

export function useGeminiKeyStatus() {
  const [apiKeyStatus, setApiKeyStatus] = useState<ApiKeyStatus>('checking');
  // Only the newest check may answer: an earlier one that is slower (a key
  // read before the dialog saved, a network time-out) must not overwrite it.
  const latestCheck = useRef(0);

  const runCheck = useCallback(() => {
    const check = ++latestCheck.current;
    void checkGeminiKeyStatus().then((status) => {
      if (check === latestCheck.current) setApiKeyStatus(status);
    });
  }, []);

  useEffect(() => {
    runCheck();
    return () => {
      latestCheck.current += 1;
    };
  }, [runCheck]);

  const recheckApiKeyStatus = useCallback(() => {
    setApiKeyStatus('checking');
    runCheck();
  }, [runCheck]);

  return { apiKeyStatus, recheckApiKeyStatus };
}
