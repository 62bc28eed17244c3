import { Moon, Sun } from 'lucide-react';
import { useEffect, useState } from 'react';

import { announceTheme, applyTheme, readThemePreference, THEME_CHANGE_EVENT, themeEventValue } from './theme';

// The theme button of the cloud pages' own headers.
export function ThemeToggle() {
  const [isDark, setIsDark] = useState(readThemePreference);

  useEffect(() => {
    const follow = (event: Event) => setIsDark(themeEventValue(event) ?? readThemePreference());
    window.addEventListener(THEME_CHANGE_EVENT, follow);
    window.addEventListener('storage', follow);
    return () => {
      window.removeEventListener(THEME_CHANGE_EVENT, follow);
      window.removeEventListener('storage', follow);
    };
  }, []);

  // The root's class, not this button's state, is the truth: another
  // toggle or the main page may have changed it meanwhile.
  const toggle = () => {
    const next = !document.documentElement.classList.contains('dark');
    applyTheme(next);
    setIsDark(next);
    announceTheme(next);
  };

  const label = isDark ? 'Usar tema claro' : 'Usar tema escuro';
  const Icon = isDark ? Sun : Moon;
  return (
    <button
      type="button"
      onClick={toggle}
      aria-label={label}
      title={label}
      className="rounded-full border border-border p-2 text-text transition-colors hover:bg-surface"
    >
      <Icon className="size-4" aria-hidden="true" />
    </button>
  );
}

// The names under which the cloud pages import it.
export { ThemeToggle as ThemeToggleButton, ThemeToggle as useDarkMode };
