// One run of the status poll: the four reads that tell whether the backend
// is online, where it runs, which GPUs it has and the model's state.

import type { BackendClient } from '../lib/backendClient';
import { readReplyObject } from '../lib/backendReplies';
import {
  readDeviceInfo,
  readGpuList,
  readHealthStatus,
  readModelStatus,
  type DeviceInfo,
  type GpuList,
  type HealthStatus,
  type ModelStatus,
} from '../lib/backendRecords';
import type { JsonObject } from '../lib/jsonValues';

export const STATUS_POLL_PATHS = ['/device', '/health', '/gpus', '/model/status'] as const;

export interface StatusReading {
  // the body of each request answered with success; null otherwise
  device: DeviceInfo | null;
  gpus: GpuList | null;
  health: HealthStatus | null;
  // the model status with its JSON text, when /model/status succeeded
  modelStatus: { status: ModelStatus; text: string } | null;
}

async function successBody(response: Response): Promise<JsonObject | null> {
  return response.ok ? readReplyObject(response) : null;
}

// null when a request got no answer or a success body could not be read:
// the backend is then offline and nothing else of the run counts.
export async function readBackendStatus(client: BackendClient): Promise<StatusReading | null> {
  const settled = await Promise.allSettled(STATUS_POLL_PATHS.map((path) => client.fetch(path)));
  const responses = settled.flatMap((outcome) => (outcome.status === 'fulfilled' ? [outcome.value] : []));
  if (responses.length < settled.length) return null;
  try {
    const [device, health, gpus, model] = await Promise.all(responses.map(successBody));
    return {
      device: device && readDeviceInfo(device),
      gpus: gpus && readGpuList(gpus),
      health: health && readHealthStatus(health),
      modelStatus: model && { status: readModelStatus(model), text: JSON.stringify(model) },
    };
  } catch {
    return null;
  }
}
