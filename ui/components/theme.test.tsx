import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { initialDarkTheme, readThemePreference, THEME_CHANGE_EVENT } from './theme';
import { ThemeToggle } from './ThemeToggle';

function setSystemDark(dark: boolean) {
  Object.defineProperty(window, 'matchMedia', {
    configurable: true,
    value: (query: string) => ({ matches: dark && query === '(prefers-color-scheme: dark)' }),
  });
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('reading the theme', () => {
  test.each([
    { stored: 'dark', rootDark: false, systemDark: false, preference: true, initial: true },
    { stored: 'light', rootDark: false, systemDark: true, preference: false, initial: false },
    { stored: 'light', rootDark: true, systemDark: false, preference: false, initial: true },
    { stored: null, rootDark: false, systemDark: true, preference: true, initial: true },
    { stored: null, rootDark: false, systemDark: false, preference: false, initial: false },
    { stored: null, rootDark: true, systemDark: false, preference: true, initial: true },
    { stored: 'blue', rootDark: false, systemDark: true, preference: true, initial: true },
    { stored: 'blue', rootDark: false, systemDark: false, preference: false, initial: false },
  ])(
    'stored $stored, root dark $rootDark, system dark $systemDark',
    ({ stored, rootDark, systemDark, preference, initial }) => {
      if (stored !== null) localStorage.setItem('theme', stored);
      document.documentElement.classList.toggle('dark', rootDark);
      setSystemDark(systemDark);
      expect(readThemePreference()).toBe(preference);
      expect(initialDarkTheme()).toBe(initial);
    },
  );

  test('storage that throws falls back to the system preference', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    setSystemDark(true);
    expect(readThemePreference()).toBe(true);
    expect(initialDarkTheme()).toBe(true);
    setSystemDark(false);
    expect(readThemePreference()).toBe(false);
  });
});

describe('ThemeToggle', () => {
  test('flips the root class, stores the choice and announces it', () => {
    setSystemDark(false);
    const announced: unknown[] = [];
    const listener = (event: Event) => announced.push((event as CustomEvent).detail);
    window.addEventListener(THEME_CHANGE_EVENT, listener);
    render(<ThemeToggle />);

    const button = screen.getByRole('button', { name: 'Usar tema escuro' });
    expect(button).toHaveAttribute('title', 'Usar tema escuro');
    fireEvent.click(button);
    expect(document.documentElement).toHaveClass('dark');
    expect(localStorage.getItem('theme')).toBe('dark');
    expect(screen.getByRole('button', { name: 'Usar tema claro' })).toBeInTheDocument();

    // Someone else switched back to light; the next press goes by the root's class.
    document.documentElement.classList.remove('dark');
    fireEvent.click(screen.getByRole('button', { name: 'Usar tema claro' }));
    expect(document.documentElement).toHaveClass('dark');
    expect(announced).toEqual([true, true]);
    window.removeEventListener(THEME_CHANGE_EVENT, listener);
  });

  test('follows theme events and storage changes', () => {
    setSystemDark(false);
    render(<ThemeToggle />);
    fireEvent(window, new CustomEvent(THEME_CHANGE_EVENT, { detail: true }));
    expect(screen.getByRole('button', { name: 'Usar tema claro' })).toBeInTheDocument();

    localStorage.setItem('theme', 'light');
    fireEvent(window, new StorageEvent('storage', { key: 'theme' }));
    expect(screen.getByRole('button', { name: 'Usar tema escuro' })).toBeInTheDocument();

    // A theme event without a boolean detail re-reads the preference.
    localStorage.setItem('theme', 'dark');
    fireEvent(window, new CustomEvent(THEME_CHANGE_EVENT, { detail: 'dark' }));
    expect(screen.getByRole('button', { name: 'Usar tema claro' })).toBeInTheDocument();
  });
});
