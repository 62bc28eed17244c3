// The theme choice: the class `dark` on the root element, the local-storage
// key `theme`, and a window event that keeps the main page and the cloud
// pages' toggles in agreement.

export const THEME_STORAGE_KEY = 'theme';
export const THEME_CHANGE_EVENT = 'morvane:theme-change';

type StoredTheme = 'dark' | 'light' | null;

// A webview may refuse storage access outright; an unreadable or unknown
// value counts as no choice, so the system preference decides.
function readStoredTheme(): StoredTheme {
  try {
    const value = window.localStorage.getItem(THEME_STORAGE_KEY);
    return value === 'dark' || value === 'light' ? value : null;
  } catch {
    return null;
  }
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
}

function rootIsDark(): boolean {
  return document.documentElement.classList.contains('dark');
}

export function readThemePreference(): boolean {
  if (typeof window === 'undefined') return false;
  const stored = readStoredTheme();
  if (stored) return stored === 'dark';
  return rootIsDark() || systemPrefersDark();
}

// The main page's first value: a class already on the root wins over a
// stored "light".
export function initialDarkTheme(): boolean {
  if (typeof window === 'undefined') return true;
  const stored = readStoredTheme();
  return rootIsDark() || stored === 'dark' || (stored === null && systemPrefersDark());
}

export function applyTheme(isDark: boolean): void {
  document.documentElement.classList.toggle('dark', isDark);
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, isDark ? 'dark' : 'light');
  } catch {
    // The class alone still themes the page for this session.
  }
}

export function announceTheme(isDark: boolean): void {
  window.dispatchEvent(new CustomEvent(THEME_CHANGE_EVENT, { detail: isDark }));
}

// The boolean detail of a theme event, or null for any other event.
export function themeEventValue(event: Event): boolean | null {
  return event instanceof CustomEvent && typeof event.detail === 'boolean' ? event.detail : null;
}
