import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

// Joins class values; of two conflicting utilities the later one wins, so a
// caller's className overrides a component's base class of the same group.
export function cn(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
