// The batch page's configuration: its audio and request limits and its
// voice catalogue.

import { ALL_VOICES } from './batchVoices';

export const BATCH_CONFIG = Object.freeze({
  AUDIO: Object.freeze({
    SAMPLE_RATE: 24_000,
    VOICE: 'Aoede',
    MAX_CHUNK_SIZE: 4_000,
    RETRY_ATTEMPTS: 2,
    RETRY_DELAY: 6_000,
    REQUEST_DELAY_MS: 6_000,
  }),
  API: Object.freeze({ TIMEOUT: 120_000 }),
  ALL_VOICES,
});
