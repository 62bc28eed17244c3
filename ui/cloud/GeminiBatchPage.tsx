import { ArrowLeft, KeyRound } from 'lucide-react';

import { CloudPageFrame, cloudHeaderButton } from '../components/CloudPageFrame';
import { LiquidMetalButton } from '../components/LiquidMetalButton';
import { PendingFeature } from '../components/PendingFeature';
import { ThemeToggle } from '../components/ThemeToggle';

export interface GeminiBatchPageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

// The batch page of whole text files.
export default function GeminiBatchPage({ onBack, onOpenApiConfig }: GeminiBatchPageProps) {
  return (
    <CloudPageFrame
      title="Voz Gemini (nuvem)"
      controls={
        <>
          <button type="button" onClick={onBack} className={cloudHeaderButton}>
            <ArrowLeft className="size-4" aria-hidden="true" />
            Voltar ao menu
          </button>
          <LiquidMetalButton type="button" onClick={onOpenApiConfig} icon={<KeyRound className="size-4" aria-hidden="true" />} contentClassName="px-4 py-2 text-xs">
            Configurar APIs
          </LiquidMetalButton>
          <ThemeToggle />
        </>
      }
    >
      <PendingFeature title="Roteiros em lote" />
    </CloudPageFrame>
  );
}
