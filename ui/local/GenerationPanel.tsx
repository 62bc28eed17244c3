import { PendingFeature } from '../components/PendingFeature';
import type { Narration } from '../lib/narration';
import type { AudioFormat } from './SaveClonePanel';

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
  narrationSession: Narration | null;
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
