// The synthesis fields sent with every local generation, as JSON fields or
// as multipart form fields.

export interface GenerationSettings {
  speed: number;
  num_step: number;
  guidance_scale: number;
  audio_chunk_duration: number;
  audio_chunk_threshold: number;
  pitch_shift: number;
  model_profile: string;
  lang: string;
  ggml_backend: string;
}

// The light profile works in shorter audio blocks.
export function audioChunkValues(
  modelProfile: string,
): Pick<GenerationSettings, 'audio_chunk_duration' | 'audio_chunk_threshold'> {
  return modelProfile === 'q8_native'
    ? { audio_chunk_duration: 12, audio_chunk_threshold: 18 }
    : { audio_chunk_duration: 15, audio_chunk_threshold: 30 };
}

// The request's own fields first, then all nine settings in their order.
export function withGenerationSettings<T extends object>(
  request: T,
  settings: GenerationSettings,
): T & GenerationSettings {
  return {
    ...request,
    speed: settings.speed,
    num_step: settings.num_step,
    guidance_scale: settings.guidance_scale,
    audio_chunk_duration: settings.audio_chunk_duration,
    audio_chunk_threshold: settings.audio_chunk_threshold,
    pitch_shift: settings.pitch_shift,
    model_profile: settings.model_profile,
    lang: settings.lang,
    ggml_backend: settings.ggml_backend,
  };
}

// The same order as the JSON form; the automatic language and the non-CUDA
// back end are left out.
export function appendGenerationSettings(form: FormData, settings: GenerationSettings): void {
  form.append('speed', String(settings.speed));
  form.append('num_step', String(settings.num_step));
  form.append('guidance_scale', String(settings.guidance_scale));
  form.append('audio_chunk_duration', String(settings.audio_chunk_duration));
  form.append('audio_chunk_threshold', String(settings.audio_chunk_threshold));
  form.append('pitch_shift', String(settings.pitch_shift));
  form.append('model_profile', settings.model_profile);
  if (settings.lang !== '') form.append('lang', settings.lang);
  if (settings.ggml_backend !== '') form.append('ggml_backend', settings.ggml_backend);
}
