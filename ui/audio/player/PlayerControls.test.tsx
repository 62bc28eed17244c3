import { fireEvent, render, screen } from '@testing-library/react';
import { expect, test, vi } from 'vitest';

import { PlayerControls, type PlayerControlsProps } from './PlayerControls';

const controls = (changes: Partial<PlayerControlsProps> = {}) => {
  const props: PlayerControlsProps = {
    currentTime: 0,
    duration: 10,
    playable: true,
    positionLabel: 'Posição do áudio',
    volume: 1,
    onSeek: vi.fn(),
    onToggleMute: vi.fn(),
    onVolumeChange: vi.fn(),
    ...changes,
  };
  render(<PlayerControls {...props} />);
  return { props, line: screen.getByRole('slider', { name: props.positionLabel }) as HTMLInputElement };
};

test.each([
  { case: 'known', currentTime: 4, duration: 65, playable: true, max: '65', value: '4', disabled: false, end: '1:05' },
  {
    case: 'capped at the end',
    currentTime: 80,
    duration: 65,
    playable: true,
    max: '65',
    value: '65',
    disabled: false,
    end: '1:05',
  },
  {
    case: 'unknown',
    currentTime: 3,
    duration: undefined,
    playable: true,
    max: '0',
    value: '0',
    disabled: true,
    end: '--:--',
  },
  {
    case: 'not finite',
    currentTime: 3,
    duration: Number.POSITIVE_INFINITY,
    playable: true,
    max: '0',
    value: '0',
    disabled: true,
    end: '--:--',
  },
  { case: 'empty', currentTime: 0, duration: 0, playable: true, max: '0', value: '0', disabled: true, end: '0:00' },
  {
    case: 'no sound',
    currentTime: 0,
    duration: 65,
    playable: false,
    max: '65',
    value: '0',
    disabled: true,
    end: '1:05',
  },
])('the time line: $case', ({ currentTime, duration, playable, max, value, disabled, end }) => {
  const { line } = controls({ currentTime, duration, playable });
  expect([line.max, line.value, line.disabled]).toEqual([max, value, disabled]);
  expect(line.nextElementSibling).toHaveTextContent(end);
});

test('moving the lines seeks and sets the volume; the mute button names what it will do', () => {
  const { props, line } = controls({ volume: 0.35 });
  fireEvent.change(line, { target: { value: '2.5' } });
  fireEvent.change(screen.getByRole('slider', { name: 'Volume do player' }), { target: { value: '0.6' } });
  fireEvent.click(screen.getByRole('button', { name: 'Silenciar' }));
  expect(props.onSeek).toHaveBeenCalledWith(2.5);
  expect(props.onVolumeChange).toHaveBeenCalledWith(0.6);
  expect(props.onToggleMute).toHaveBeenCalledOnce();
  expect(screen.getByText('35%')).toBeInTheDocument();
});

test('at volume 0 the button offers the sound back', () => {
  controls({ volume: 0 });
  expect(screen.getByRole('button', { name: 'Ativar som' })).toHaveAttribute('title', 'Ativar som');
});
