import { useState } from 'react';

import { batchRunDirection, NEUTRAL_PRESET_ID } from './batchDirectionPresets';

export interface BatchDirection {
  presetId: string;
  setPresetId: (id: string) => void;
  customPrompt: string;
  setCustomPrompt: (text: string) => void;
  // what a run started now would speak with
  direction: string;
}

// The batch page's direction choice; it starts afresh each time the page opens.
export function useBatchDirection(): BatchDirection {
  const [presetId, setPresetId] = useState(NEUTRAL_PRESET_ID);
  const [customPrompt, setCustomPrompt] = useState('');
  return { presetId, setPresetId, customPrompt, setCustomPrompt, direction: batchRunDirection(presetId, customPrompt) };
}
