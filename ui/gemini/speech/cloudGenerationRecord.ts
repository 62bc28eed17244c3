// One cloud generation of the emotion pages: the merged WAV of its spoken
// chunks, each chunk kept as a segment, and, while some chunks are still
// missing, the plan to resume from the first of them. Records are values:
// an operation on one returns a new record and leaves the old one intact.

import type { HumanizationOptions } from './emotionTtsForm';
import { mergeWavBlobs } from '../../audio/wav/wavMerge';

export interface CloudSegment {
  // its position, counted from 0
  index: number;
  text: string;
  blob: Blob;
  url: string;
}

export interface CloudRecovery {
  // the texts of every planned chunk, in order
  segmentPlan: string[];
  // the number of segments present, the index of the first missing one
  failedSegmentIndex: number;
  errorMessage: string;
}

export interface CloudGenerationRecord {
  id: string;
  text: string;
  voice: string;
  model: string;
  // kept from the form; no request carries it
  temperature: number;
  url: string;
  blob: Blob;
  createdAt: number;
  directionPrompt: string;
  segments: CloudSegment[];
  // only on a partial record
  recovery?: CloudRecovery;
  humanization: HumanizationOptions;
  // set by the history loaders when the stored audio was missing
  audioUnavailable?: boolean;
}

export interface CloudGenerationParts {
  text: string;
  voice: string;
  model: string;
  temperature: number;
  directionPrompt: string;
  humanization: HumanizationOptions;
  segments: CloudSegment[];
  recovery?: CloudRecovery;
  id?: string;
  createdAt?: number;
}

export function humanizationOf(options: HumanizationOptions): HumanizationOptions {
  const { enableHumanization, enableCreativeAI, creativityLevel, addPauses, addHesitations, addConversational } =
    options;
  return { enableHumanization, enableCreativeAI, creativityLevel, addPauses, addHesitations, addConversational };
}

function newGenerationId(now: number): string {
  const random = Math.floor(Math.random() * 0x1000000);
  return `${now}-${random.toString(16).padStart(6, '0')}`;
}

// The merged audio gets an object URL of its own; the caller owns it.
export async function buildCloudGenerationRecord(parts: CloudGenerationParts): Promise<CloudGenerationRecord> {
  const blob = await mergeWavBlobs(parts.segments.map((segment) => segment.blob));
  const createdAt = parts.createdAt ?? Date.now();
  const record: CloudGenerationRecord = {
    id: parts.id ?? newGenerationId(createdAt),
    text: parts.text,
    voice: parts.voice,
    model: parts.model,
    temperature: parts.temperature,
    url: URL.createObjectURL(blob),
    blob,
    createdAt,
    directionPrompt: parts.directionPrompt,
    segments: parts.segments,
    humanization: humanizationOf(parts.humanization),
  };
  if (parts.recovery) record.recovery = parts.recovery;
  return record;
}
