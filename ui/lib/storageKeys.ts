// The interface's storage keys: the shell's local-storage keys, and the
// entries of the browser database's app_data store. Records of the backend
// start are announced by a window event named after their key.

export const APP_PREFERENCES_KEY = 'morvane_app_preferences_v1';
export const MODEL_PROFILE_KEY = 'morvane_model_profile';
export const SETTINGS_LEVEL_KEY = 'morvane_generation_settings_level';

// Written once, as "accepted", when the user confirms the right to clone a
// voice; clearing the local data keeps it.
export const VOICE_USE_CONSENT_KEY = 'morvane_voice_use_consent_v1';

export const BACKEND_PORT_KEY = 'morvane_backend_port';
export const BACKEND_BASE_URL_KEY = 'morvane_backend_base_url';
export const BACKEND_CODE_VERSION_KEY = 'morvane_backend_code_version';
export const BACKEND_STARTUP_STATUS_KEY = 'morvane_backend_startup_status';
export const BACKEND_STARTUP_ISSUE_KEY = 'morvane_backend_startup_issue';
export const BACKEND_RUNTIME_DOWNLOAD_PROGRESS_KEY = 'morvane_backend_runtime_download_progress';

export const changedEvent = (key: string) => `${key}_changed`;

export function announceChange(key: string, detail: unknown): void {
  window.dispatchEvent(new CustomEvent(changedEvent(key), { detail }));
}

// app_data entries of the browser database
export const FAVORITE_VOICES_KEY = 'geminitts_favorite_voices';
export const EMOTION_FORM_ENTRY = 'emotiontts.form.v1';
export const EMOTION_HISTORY_ENTRY = 'emotiontts.history.v1';
export const EMOTION_REVIEW_ENTRY = 'emotiontts.humanization-review.v1';
export const EMOTION2_HISTORY_ENTRY = 'emotiontts2.audio-history.v1';
export const EMOTION2_PREVIEW_CACHE_ENTRY = 'emotiontts2.catalog-preview-cache.v1';

// local-storage keys of the second emotion page
export const EMOTION2_SETTINGS_KEY = 'emotiontts2.settings.v1';
export const EMOTION2_FAVORITES_KEY = 'emotiontts2.favoriteVoices.v1';
export const EMOTION2_DRAFT_KEY = 'emotiontts2.draft.v1';
export const EMOTION2_REVIEW_KEY = 'emotiontts2.humanization-review.v1';
