import { PendingFeature } from '../components/PendingFeature';
import type { NarrationSession } from './narrationSession';
import type { AudioFormat } from './audioDownload';

export interface GenerationPanelProps {
  isCancelling: boolean;
  isPreparing: boolean;
  isGenerating: boolean;
  isModelSwitching: boolean;
  isModelLoading: boolean;
  backendOnline: boolean | null;
  selectedModelMissing: boolean;
  generationLabel: string;
  audioUrl: string | null;
  narrationSession: NarrationSession | null;
  regeneratingSegmentIndex: number | null;
  narrationMessage: string | null;
  onGenerate: () => void;
  onCancel: () => void;
  onRecreateSegment: (index: number, text: string) => void;
  onDownload: (format: AudioFormat) => void;
}

// Stands in for generation, player, download and narration segments.
export function GenerationPanel(_: GenerationPanelProps) {
  return <PendingFeature title="Geração" />;
}
