import { FileText } from 'lucide-react';

import { PendingFeature } from '../components/PendingFeature';

export interface ScriptImportPanelProps {
  onTextChange: (text: string) => void;
}

// Stands in for the import of a ".txt" script into the text box.
export function ScriptImportPanel(_: ScriptImportPanelProps) {
  return (
    <PendingFeature
      title={
        <>
          <FileText className="size-5 text-primary" aria-hidden="true" />
          {' Importar Roteiro (.txt)'}
        </>
      }
    />
  );
}
