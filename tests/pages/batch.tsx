// The batch page's set-up sections on a bare page, held together as the page
// holds them: the voice, the direction, the scripts and the progress panel.
// `window.morvaneBatch` lets the browser tests read the choices and move the
// panel.
import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';

import { BatchDirectionSection } from '../../ui/batch/BatchDirectionSection';
import { BatchProgressPanel, type BatchProgressPanelProps } from '../../ui/batch/BatchProgressPanel';
import { BatchScriptSection } from '../../ui/batch/BatchScriptSection';
import { BatchVoiceSection } from '../../ui/batch/BatchVoiceSection';
import type { ScriptFile } from '../../ui/batch/scriptFiles';
import { useBatchDirection } from '../../ui/batch/useBatchDirection';
import { useVoicePreview } from '../../ui/batch/useVoicePreview';
import { useVoiceSelection } from '../../ui/batch/useVoiceSelection';
import './pages.css';

declare global {
  interface Window {
    morvaneBatch: {
      scripts: () => { name: string; size: number; content: string }[];
      voice: () => string;
      direction: () => string;
      showProgress: (progress: BatchProgressPanelProps) => void;
    };
  }
}

document.documentElement.classList.toggle('dark', new URLSearchParams(location.search).get('theme') === 'dark');

function BatchSetUp() {
  const selection = useVoiceSelection();
  const preview = useVoicePreview();
  const direction = useBatchDirection();
  const [files, setFiles] = useState<ScriptFile[]>([]);
  const [progress, setProgress] = useState<BatchProgressPanelProps | null>(null);

  useEffect(() => {
    window.morvaneBatch = {
      scripts: () => files.map(({ name, size, content }) => ({ name, size, content })),
      voice: () => selection.currentVoice,
      direction: () => direction.direction,
      showProgress: setProgress,
    };
  }, [files, selection.currentVoice, direction.direction]);

  return (
    <main className="mx-auto flex min-h-screen max-w-6xl flex-col gap-5 p-6 font-sans">
      <h1 className="text-2xl font-bold text-primary">GeminiTTS</h1>
      <BatchVoiceSection selection={selection} preview={preview} />
      <BatchDirectionSection {...direction} />
      <BatchScriptSection
        files={files}
        onFilesChange={setFiles}
        onRemoveFile={(index) => setFiles((current) => current.filter((_, at) => at !== index))}
      />
      {progress && <BatchProgressPanel {...progress} />}
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <BatchSetUp />
  </StrictMode>,
);
