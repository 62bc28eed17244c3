// The backend's JSON records as the interface reads them. Every reader takes
// whatever the backend sent and answers a complete record: an absent or
// wrongly typed field takes the meaning the interface gives its absence.

import type { StartupIssue } from './startupIssues';
import { readStartupIssue } from './startupIssues';
import {
  asObject,
  booleanOr,
  finiteOr,
  finiteOrNull,
  textList,
  textOr,
  textOrNull,
  type JsonObject,
} from './jsonValues';

export interface ModelDevices {
  model_device: string;
}

export interface HealthStatus {
  model_loaded: boolean;
  model_loading: boolean;
  // null: not yet established by the backend
  model_assets_present: boolean | null;
  model_devices: ModelDevices | null;
}

export interface DeviceInfo {
  // "cpu" for the processor; anything else is a GPU
  type: string;
  label: string;
}

export interface GpuInfo {
  index: number;
  name: string;
  vendor: string;
  vram_gb: number;
  cuda_index: number | null;
  vulkan_index: number | null;
  pytorch_cuda_available: boolean;
  capability_candidates: string[];
}

export interface GpuList {
  gpus: GpuInfo[];
  selected_cuda_index: number | null;
}

export interface ModelProfileStatus {
  installed: boolean;
  runnable: boolean;
  is_active: boolean;
  path: string;
  detail: string;
}

export interface ModelDownloadProgress {
  status: string;
  profile: string;
  profiles: string[];
  profile_label: string;
  downloaded_bytes: number;
  total_bytes: number;
  files_completed: number;
  files_total: number;
  current_file: string | null;
  message: string;
  error: string | null;
  target_path: string;
}

export interface ModelStatus {
  installed: boolean;
  loaded: boolean;
  loading: boolean;
  active_profile: string;
  model_path: string;
  profiles: Record<string, ModelProfileStatus> | null;
  download: ModelDownloadProgress | null;
  device: DeviceInfo | null;
  model_devices: ModelDevices | null;
  active_ggml_backend: string;
  last_model_error: string;
}

export interface TranscriptionModelStatus {
  status: string;
  installed: boolean;
  downloaded_bytes: number;
  total_bytes: number;
  files_completed: number;
  files_total: number;
  message: string;
  error: string;
}

export interface RuntimeDiagnostics {
  issues: StartupIssue[];
  checks: JsonObject | null;
}

export interface BackendErrorBody {
  // The model load call may give an object whose `message` is the text.
  detail: string | { message: string } | null;
}

export interface UserPresetVoiceDesign {
  language: string;
  language_label: string;
  language_code: string;
  attributes: Record<string, string>;
  phrase_template: string;
  phrase_source: string;
  model_profile: string;
}

export interface UserPreset {
  name: string;
  description: string;
  preview_file: string | null;
  source: string;
  voice_design: UserPresetVoiceDesign | null;
}

export interface DesignPhraseTemplate {
  template: string;
  source: string;
  lang_code: string;
}

const nonNegative = (value: unknown) => Math.max(0, finiteOr(value));

export function readModelDevices(value: unknown): ModelDevices | null {
  const object = asObject(value);
  return object ? { model_device: textOr(object.model_device) } : null;
}

export function readHealthStatus(value: unknown): HealthStatus {
  const object = asObject(value) ?? {};
  return {
    model_loaded: booleanOr(object.model_loaded),
    model_loading: booleanOr(object.model_loading),
    model_assets_present: typeof object.model_assets_present === 'boolean' ? object.model_assets_present : null,
    model_devices: readModelDevices(object.model_devices),
  };
}

export function readDeviceInfo(value: unknown): DeviceInfo | null {
  const object = asObject(value);
  return object ? { type: textOr(object.type), label: textOr(object.label) } : null;
}

function readGpuInfo(value: unknown, position: number): GpuInfo | null {
  const object = asObject(value);
  if (!object) return null;
  return {
    index: finiteOr(object.index, position),
    name: textOr(object.name),
    vendor: textOr(object.vendor),
    vram_gb: nonNegative(object.vram_gb),
    cuda_index: finiteOrNull(object.cuda_index),
    vulkan_index: finiteOrNull(object.vulkan_index),
    pytorch_cuda_available: booleanOr(object.pytorch_cuda_available),
    capability_candidates: textList(object.capability_candidates),
  };
}

export function readGpuList(value: unknown): GpuList {
  const object = asObject(value) ?? {};
  const entries = Array.isArray(object.gpus) ? object.gpus : [];
  return {
    gpus: entries.map(readGpuInfo).filter((gpu): gpu is GpuInfo => gpu !== null),
    selected_cuda_index: finiteOrNull(object.selected_cuda_index),
  };
}

function readModelProfileStatus(value: unknown): ModelProfileStatus | null {
  const object = asObject(value);
  if (!object) return null;
  return {
    installed: booleanOr(object.installed),
    runnable: booleanOr(object.runnable, true),
    is_active: booleanOr(object.is_active),
    path: textOr(object.path),
    detail: textOr(object.detail),
  };
}

function readProfiles(value: unknown): Record<string, ModelProfileStatus> | null {
  const object = asObject(value);
  if (!object) return null;
  const profiles: Record<string, ModelProfileStatus> = {};
  for (const [id, entry] of Object.entries(object)) {
    const status = readModelProfileStatus(entry);
    if (status) profiles[id] = status;
  }
  return profiles;
}

export function readModelDownloadProgress(value: unknown): ModelDownloadProgress | null {
  const object = asObject(value);
  if (!object) return null;
  return {
    status: textOr(object.status),
    profile: textOr(object.profile),
    profiles: textList(object.profiles),
    profile_label: textOr(object.profile_label),
    downloaded_bytes: nonNegative(object.downloaded_bytes),
    total_bytes: nonNegative(object.total_bytes),
    files_completed: nonNegative(object.files_completed),
    files_total: nonNegative(object.files_total),
    current_file: textOrNull(object.current_file),
    message: textOr(object.message),
    error: textOrNull(object.error),
    target_path: textOr(object.target_path),
  };
}

export function readModelStatus(value: unknown): ModelStatus {
  const object = asObject(value) ?? {};
  return {
    installed: booleanOr(object.installed),
    loaded: booleanOr(object.loaded),
    loading: booleanOr(object.loading),
    active_profile: textOr(object.active_profile),
    model_path: textOr(object.model_path),
    profiles: readProfiles(object.profiles),
    download: readModelDownloadProgress(object.download),
    device: readDeviceInfo(object.device),
    model_devices: readModelDevices(object.model_devices),
    active_ggml_backend: textOr(object.active_ggml_backend),
    last_model_error: textOr(object.last_model_error),
  };
}

export function readTranscriptionModelStatus(value: unknown): TranscriptionModelStatus {
  const object = asObject(value) ?? {};
  return {
    status: textOr(object.status),
    installed: booleanOr(object.installed),
    downloaded_bytes: nonNegative(object.downloaded_bytes),
    total_bytes: nonNegative(object.total_bytes),
    files_completed: nonNegative(object.files_completed),
    files_total: nonNegative(object.files_total),
    message: textOr(object.message),
    error: textOr(object.error),
  };
}

export function readRuntimeDiagnostics(value: unknown): RuntimeDiagnostics {
  const object = asObject(value) ?? {};
  const issues = Array.isArray(object.issues) ? object.issues : [];
  return {
    issues: issues.map(readStartupIssue).filter((issue): issue is StartupIssue => issue !== null),
    checks: asObject(object.checks),
  };
}

export function readBackendErrorBody(value: unknown): BackendErrorBody {
  const detail = asObject(value)?.detail;
  if (typeof detail === 'string') return { detail };
  const message = asObject(detail)?.message;
  return { detail: typeof message === 'string' ? { message } : null };
}

function readTextMap(value: unknown): Record<string, string> {
  const object = asObject(value) ?? {};
  return Object.fromEntries(
    Object.entries(object).filter((entry): entry is [string, string] => typeof entry[1] === 'string'),
  );
}

function readVoiceDesign(value: unknown): UserPresetVoiceDesign | null {
  const object = asObject(value);
  if (!object) return null;
  return {
    language: textOr(object.language),
    language_label: textOr(object.language_label),
    language_code: textOr(object.language_code),
    attributes: readTextMap(object.attributes),
    phrase_template: textOr(object.phrase_template),
    phrase_source: textOr(object.phrase_source, 'manual_top20'),
    model_profile: textOr(object.model_profile),
  };
}

// A preset without a usable name cannot be selected, deleted or used.
export function readUserPreset(value: unknown): UserPreset | null {
  const object = asObject(value);
  const name = textOr(object?.name);
  if (!object || name === '') return null;
  const preview = textOr(object.preview_file);
  return {
    name,
    description: textOr(object.description),
    preview_file: preview === '' ? null : preview,
    source: textOr(object.source),
    voice_design: readVoiceDesign(object.voice_design),
  };
}

// GET /presets: a `presets` value that is not a list gives no presets.
export function readUserPresets(value: unknown): UserPreset[] {
  const presets = asObject(value)?.presets;
  if (!Array.isArray(presets)) return [];
  return presets.map(readUserPreset).filter((preset): preset is UserPreset => preset !== null);
}

// GET /voices: the packaged voices' names.
export function readVoiceNames(value: unknown): string[] {
  return textList(asObject(value)?.voices);
}

export function readDesignPhraseTemplate(value: unknown): DesignPhraseTemplate {
  const object = asObject(value) ?? {};
  return { template: textOr(object.template), source: textOr(object.source), lang_code: textOr(object.lang_code) };
}

// POST /transcribe/reference-audio: the recognised text.
export function readTranscriptionText(value: unknown): string {
  return textOr(asObject(value)?.text);
}
