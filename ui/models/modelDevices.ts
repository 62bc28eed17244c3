// How the backend's words for where the model runs and for its profiles
// become the labels that the user reads.

import { getModelProfileLabel, isModelProfileId } from '../lib/modelProfiles';

// Tested in this order: "q8_native" is not contained in "f16_native", but a
// device text may name both.
const PROFILE_IDS_BY_PRIORITY = ['f16_native', 'q8_native'];

export function describeModelDevice(modelDevice: string): string {
  if (modelDevice === '') return '';
  const lower = modelDevice.trim().toLowerCase();
  if (lower.startsWith('cuda') || lower.startsWith('cpu')) return 'carregado';
  const named = PROFILE_IDS_BY_PRIORITY.find((id) => lower.includes(id));
  return named ? getModelProfileLabel(named) : modelDevice;
}

// A copy in which every profile id, as a text or as a key, is its label.
export function labelProfileIds(value: unknown): unknown {
  if (typeof value === 'string') return isModelProfileId(value) ? getModelProfileLabel(value) : value;
  if (Array.isArray(value)) return value.map(labelProfileIds);
  if (typeof value === 'object' && value !== null) {
    return Object.fromEntries(
      Object.entries(value).map(([key, entry]) => [
        isModelProfileId(key) ? getModelProfileLabel(key) : key,
        labelProfileIds(entry),
      ]),
    );
  }
  return value;
}
