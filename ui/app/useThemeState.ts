import { useCallback, useEffect, useLayoutEffect, useState } from 'react';

import { applyTheme, initialDarkTheme, THEME_CHANGE_EVENT, themeEventValue } from '../components/theme';

// The main page's theme: applied before the first paint and stored from then
// on; a cloud page's toggle announces its changes by event.
export function useThemeState() {
  const [isDark, setIsDark] = useState(initialDarkTheme);

  useLayoutEffect(() => applyTheme(isDark), [isDark]);

  useEffect(() => {
    const follow = (event: Event) => {
      const value = themeEventValue(event);
      if (value !== null) setIsDark(value);
    };
    window.addEventListener(THEME_CHANGE_EVENT, follow);
    return () => window.removeEventListener(THEME_CHANGE_EVENT, follow);
  }, []);

  const toggleTheme = useCallback(() => setIsDark((dark) => !dark), []);
  return { isDark, toggleTheme };
}
