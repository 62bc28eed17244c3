import { FileText, FolderOpen } from 'lucide-react';
import { useRef } from 'react';

import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import { useLocalShell } from '../models/localShell';

// A chosen ".txt" script replaces the whole text; a file that cannot be
// read changes nothing. The webview's own file field speaks English, so the
// panel shows its own button.
export function ScriptImportPanel() {
  const { updatePreferences } = useLocalShell();
  const input = useRef<HTMLInputElement>(null);
  return (
    <LiquidMetalFrame borderWidth={2} contentClassName="p-5">
      <section aria-label="Importar Roteiro (.txt)" className="flex flex-col gap-3">
        <h2 className="flex items-center gap-2 text-lg font-semibold">
          <FileText className="size-5 text-primary" aria-hidden="true" />
          Importar Roteiro (.txt)
        </h2>
        <input
          ref={input}
          type="file"
          accept=".txt"
          aria-label="Arquivo de roteiro"
          className="sr-only"
          tabIndex={-1}
          onChange={(event) => {
            const file = event.target.files?.[0];
            // the same file can be chosen again after an edit
            event.target.value = '';
            if (file)
              file.text().then(
                (textDraft) => updatePreferences({ textDraft }),
                () => {},
              );
          }}
        />
        <button
          type="button"
          onClick={() => input.current?.click()}
          className="inline-flex items-center gap-2 self-start rounded-full border border-border px-4 py-2 text-xs font-semibold text-text transition-colors hover:border-primary hover:bg-primary/10"
        >
          <FolderOpen className="size-4 text-primary" aria-hidden="true" />
          Escolher arquivo .txt
        </button>
      </section>
    </LiquidMetalFrame>
  );
}
