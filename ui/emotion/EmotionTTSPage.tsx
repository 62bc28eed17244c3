import { ArrowLeft, KeyRound } from 'lucide-react';

import { CloudPageFrame, cloudHeaderButton } from '../components/CloudPageFrame';
import { LiquidMetalButton } from '../components/LiquidMetalButton';
import { PendingFeature } from '../components/PendingFeature';
import { ThemeToggle } from '../components/ThemeToggle';

export interface EmotionTTSPageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

// The first emotion-directed speech page.
export function EmotionTTSPage({ onBack, onOpenApiConfig }: EmotionTTSPageProps) {
  return (
    <CloudPageFrame
      title="Emotion TTS 1.0"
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
      <PendingFeature title="Texto com direção emocional" />
    </CloudPageFrame>
  );
}
