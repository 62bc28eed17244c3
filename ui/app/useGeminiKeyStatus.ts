import { useCallback, useEffect, useState } from 'react';

import { checkGeminiKeyStatus, type GeminiKeyCheck } from '../cloud/geminiKeyStatus';

export type ApiKeyStatus = GeminiKeyCheck | 'checking';

export function useGeminiKeyStatus() {
  const [apiKeyStatus, setApiKeyStatus] = useState<ApiKeyStatus>('checking');

  useEffect(() => {
    let mounted = true;
    void checkGeminiKeyStatus().then((status) => {
      if (mounted) setApiKeyStatus(status);
    });
    return () => {
      mounted = false;
    };
  }, []);

  // After the key dialog closes the later answer wins.
  const recheckApiKeyStatus = useCallback(() => {
    setApiKeyStatus('checking');
    void checkGeminiKeyStatus().then(setApiKeyStatus);
  }, []);

  return { apiKeyStatus, recheckApiKeyStatus };
}
