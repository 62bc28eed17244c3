import { ArrowLeft, Settings } from 'lucide-react';

import { CloudPageFrame, cloudHeaderButton } from '../components/CloudPageFrame';
import { PendingFeature } from '../components/PendingFeature';
import { ThemeToggle } from '../components/ThemeToggle';

export interface EmotionTTS2PageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

// The second emotion-directed speech page, with its voice catalogue.
export function EmotionTTS2Page({ onBack, onOpenApiConfig }: EmotionTTS2PageProps) {
  return (
    <CloudPageFrame
      title="Emotion TTS 2.0"
      controls={
        <>
          <button type="button" onClick={onBack} className={cloudHeaderButton}>
            <ArrowLeft className="size-4" aria-hidden="true" />
            {' Menu'}
          </button>
          <button type="button" onClick={onOpenApiConfig} className={cloudHeaderButton}>
            <Settings className="size-4" aria-hidden="true" />
            {' Configurar APIs'}
          </button>
          <ThemeToggle />
        </>
      }
    >
      <PendingFeature title="Catálogo de vozes e direção" />
    </CloudPageFrame>
  );
}
