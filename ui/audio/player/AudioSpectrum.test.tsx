import { render } from '@testing-library/react';
import { expect, test } from 'vitest';

import { AudioSpectrum } from './AudioSpectrum';

const heights = (container: HTMLElement) =>
  [...container.querySelectorAll<HTMLElement>('[data-spectrum-bar]')].map((bar) => bar.style.height);

test.each([
  { bars: [2, 30, 8, 12, 24.5], heights: ['12%', '98%', '32%', '48%', '98%', '98%', '48%', '32%', '98%', '12%'] },
  { bars: [], heights: Array(36).fill('32%') },
  { bars: [Number.NaN, 3], heights: ['12%', '12%', '12%', '12%'] },
])('the values $bars then the same in reverse', ({ bars, heights: expected }) => {
  const { container } = render(<AudioSpectrum bars={bars} isPlaying={false} status="Pronto" detail="" />);
  expect(heights(container)).toEqual(expected);
});

test.each([
  { isPlaying: true, isActive: false, dot: 'playing', opacity: '0.95' },
  { isPlaying: false, isActive: true, dot: 'active', opacity: '0.45' },
  { isPlaying: false, isActive: undefined, dot: 'idle', opacity: '0.45' },
])('playing $isPlaying, active $isActive: the dot is $dot', ({ isPlaying, isActive, dot, opacity }) => {
  const { container, getByText } = render(
    <AudioSpectrum
      bars={[8]}
      isPlaying={isPlaying}
      isActive={isActive}
      status="Tocando"
      detail="00:42 / 02:10"
      className="extra"
    />,
  );
  expect(container.querySelector('[data-spectrum-dot]')?.getAttribute('data-spectrum-dot')).toBe(dot);
  expect(container.querySelector<HTMLElement>('[data-spectrum-bar]')?.style.opacity).toBe(opacity);
  expect(getByText('Tocando')).toBeInTheDocument();
  expect(getByText('00:42 / 02:10')).toBeInTheDocument();
  expect(container.firstElementChild).toHaveClass('extra');
});
