import { Info } from 'lucide-react';

import { BatchPageSection } from './BatchPageSection';
import { ScriptFileList, type ScriptFileListProps } from './ScriptFileList';

// The batch page's third section: what happens to long scripts, and the
// scripts themselves.
export function BatchScriptSection(props: ScriptFileListProps) {
  return (
    <BatchPageSection title="📄 Selecione os Roteiros">
      <div className="flex gap-3 rounded-xl border border-info/50 bg-info/10 px-4 py-3 text-sm text-text">
        <Info className="mt-0.5 size-4 shrink-0 text-info" aria-hidden="true" />
        <div>
          <p className="font-semibold">Sobre o processamento</p>
          <p className="mt-1 leading-relaxed">
            Roteiros grandes (10k+ caracteres) são divididos em chunks de ~5000 caracteres processados sequencialmente.
            A API Gemini processa cada chunk independentemente, então{' '}
            <strong>as instruções emocionais são aplicadas a cada chunk</strong>. Para roteiros muito longos, o processo
            pode levar vários minutos. Os áudios aparecem conforme são gerados.
          </p>
        </div>
      </div>
      <ScriptFileList {...props} />
    </BatchPageSection>
  );
}
