import { fireEvent, render, screen, within } from '@testing-library/react';
import { expect, test, vi } from 'vitest';

import { ALL_VOICES, filterVoices } from './batchVoices';
import { VoiceGrid } from './VoiceGrid';

function renderGrid(overrides: Partial<Parameters<typeof VoiceGrid>[0]> = {}) {
  const handlers = { onSelectVoice: vi.fn(), onToggleFavorite: vi.fn(), onPlayPreview: vi.fn() };
  render(
    <VoiceGrid
      voices={ALL_VOICES}
      selectedVoice="Aoede"
      favoriteVoices={[]}
      playingVoice={null}
      {...handlers}
      {...overrides}
    />,
  );
  return handlers;
}

const card = (label: string) => screen.getByRole('group', { name: label });

test('a card shows the persona, the description and the voice name; the selected one is pressed', () => {
  renderGrid();
  const zephyr = card('Ana - Alegre e enérgica (Zephyr)');
  const select = within(zephyr).getAllByRole('button')[0];
  expect(select.textContent).toBe('🎤 AnaAlegre e enérgica (Zephyr)Zephyr');
  expect(select).toHaveAttribute('aria-pressed', 'false');
  expect(within(card('Isabella - Leve e envolvente (Aoede)')).getAllByRole('button')[0]).toHaveAttribute(
    'aria-pressed',
    'true',
  );
});

test('the round buttons preview and mark a favourite without selecting the card; the card selects', () => {
  const handlers = renderGrid();
  const puck = card('Mario - Animado e acolhedor (Puck)');
  fireEvent.click(within(puck).getByTitle('Ouvir prévia'));
  fireEvent.click(within(puck).getByTitle('Adicionar aos favoritos'));
  expect(handlers.onPlayPreview).toHaveBeenCalledWith('Puck');
  expect(handlers.onToggleFavorite).toHaveBeenCalledWith('Puck');
  expect(handlers.onSelectVoice).not.toHaveBeenCalled();
  fireEvent.click(within(puck).getByText('🎤 Mario'));
  expect(handlers.onSelectVoice).toHaveBeenCalledWith('Puck');
});

test('the playing voice offers a pause, a favourite offers its removal', () => {
  renderGrid({ playingVoice: 'Kore', favoriteVoices: ['Kore'] });
  const kore = card('Juliana - Confiante e clara (Kore)');
  expect(within(kore).getByTitle('Pausar prévia')).toBeInTheDocument();
  expect(within(kore).getByTitle('Remover dos favoritos')).toHaveAttribute('aria-pressed', 'true');
  expect(screen.getAllByTitle('Ouvir prévia')).toHaveLength(29);
});

test('with nothing to show, the grid says so', () => {
  renderGrid({ voices: filterVoices('favorites', []) });
  expect(screen.getByText('Nenhuma voz encontrada')).toBeInTheDocument();
  expect(screen.getByText('Tente ajustar os filtros para ver mais vozes')).toBeInTheDocument();
  expect(screen.queryAllByRole('group')).toHaveLength(0);
});
