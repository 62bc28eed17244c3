import { render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { expect, test } from 'vitest';

import { Button } from './Button';

test('a button that forwards its reference and passes its properties on', () => {
  const ref = createRef<HTMLButtonElement>();
  render(
    <Button ref={ref} variant="outline" size="sm" className="w-full" title="Parar" disabled>
      Parar
    </Button>,
  );
  const button = screen.getByRole('button', { name: 'Parar' });
  expect(ref.current).toBe(button);
  expect(button).toBeDisabled();
  expect(button).toHaveAttribute('title', 'Parar');
  expect(button).toHaveClass('border', 'h-8', 'px-3', 'w-full');
  expect(Button.displayName).toBe('Button');
});

test('with asChild its one child takes the classes instead of a button', () => {
  render(
    <Button asChild size="lg">
      <a href="#fim">Baixar</a>
    </Button>,
  );
  expect(screen.queryByRole('button')).toBeNull();
  expect(screen.getByRole('link', { name: 'Baixar' })).toHaveClass('bg-primary', 'h-12', 'px-6');
});
