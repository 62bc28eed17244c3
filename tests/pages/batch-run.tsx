// The whole batch page on a bare page, its Gemini origin routed by the test.
// `window.morvaneBatchRun.saveKeys` stores keys as the key dialog does.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import GeminiBatchPage from '../../ui/batch/GeminiBatchPage';
import { saveGeminiKeys } from '../../ui/gemini/keys/geminiKeys';
import './pages.css';

declare global {
  interface Window {
    morvaneBatchRun: { saveKeys: (keys: string[]) => Promise<void> };
  }
}

document.documentElement.classList.toggle('dark', new URLSearchParams(location.search).get('theme') === 'dark');
window.morvaneBatchRun = { saveKeys: saveGeminiKeys };

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <GeminiBatchPage onBack={() => undefined} onOpenApiConfig={() => undefined} />
  </StrictMode>,
);
