import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import { PreparationStagesPanel } from './PreparationStagesPanel';
import type { PreparationStage } from './preparationStages';

const ready: PreparationStage[] = [
  { id: 'runtime', label: 'Motor local', state: 'ready', message: 'Motor local pronto.' },
  { id: 'payload', label: 'Atualização interna', state: 'ready', message: 'Atualização interna pronta.' },
  { id: 'model', label: 'Voz local', state: 'ready', message: 'Modelo de voz pronto.' },
  { id: 'transcription', label: 'Transcrição', state: 'optional', message: 'Opcional neste modo.' },
];
const withStage = (stage: PreparationStage) => ready.map((s) => (s.id === stage.id ? stage : s));

function renderPanel(stages: PreparationStage[]) {
  const actions = { onRetry: vi.fn(), onOpenDetails: vi.fn() };
  const { container } = render(<PreparationStagesPanel stages={stages} {...actions} />);
  return { ...actions, container };
}

describe('PreparationStagesPanel', () => {
  test('renders nothing when every stage is ready or optional', () => {
    expect(renderPanel(ready).container).toBeEmptyDOMElement();
  });

  test('a stage in error: the attention heading, the retry of that stage and the details', () => {
    const actions = renderPanel(
      withStage({
        id: 'transcription',
        label: 'Transcrição',
        state: 'error',
        message: 'A transcrição local precisa ser reparada.',
      }),
    );
    const panel = screen.getByRole('region', { name: 'O preparo precisa de atenção' });
    expect(panel).toHaveAttribute('aria-live', 'polite');
    expect(within(panel).getByRole('heading')).toHaveTextContent('O preparo precisa de atenção');
    expect(panel).toHaveTextContent('Você pode acompanhar cada etapa aqui. Recursos de nuvem continuam disponíveis.');
    fireEvent.click(screen.getByRole('button', { name: 'Tentar esta etapa' }));
    fireEvent.click(screen.getByRole('button', { name: 'Detalhes' }));
    expect(actions.onRetry).toHaveBeenCalledWith('transcription');
    expect(actions.onOpenDetails).toHaveBeenCalledOnce();
  });

  test.each([
    ['runtime', 'Preparar agora'],
    ['model', 'Escolher qualidade'],
  ] as const)('a pending %s stage offers "%s"', (id, label) => {
    const actions = renderPanel(withStage({ ...ready.find((s) => s.id === id)!, state: 'pending', message: '…' }));
    expect(screen.getByRole('heading')).toHaveTextContent('Preparando o Morvane');
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(actions.onRetry).toHaveBeenCalledWith(id);
  });

  test('a pending payload stage alone offers only the details', () => {
    renderPanel(
      withStage({ id: 'payload', label: 'Atualização interna', state: 'pending', message: 'Aguardando verificação.' }),
    );
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Detalhes']);
  });

  test('one card per stage in order, each with its label and message, and a bar only on an active stage with a progress', () => {
    renderPanel([
      {
        id: 'runtime',
        label: 'Motor local',
        state: 'active',
        message: 'Baixando e verificando o motor local...',
        progress: 150,
      },
      { id: 'payload', label: 'Atualização interna', state: 'pending', message: 'Aguardando verificação.' },
      { id: 'model', label: 'Voz local', state: 'active', message: 'Carregando o modelo de voz...', progress: -3 },
      {
        id: 'transcription',
        label: 'Transcrição',
        state: 'active',
        message: 'Baixando e verificando a transcrição...',
      },
    ]);
    const cards = screen.getAllByRole('listitem');
    expect(cards.map((card) => card.textContent)).toEqual([
      'Motor localBaixando e verificando o motor local...',
      'Atualização internaAguardando verificação.',
      'Voz localCarregando o modelo de voz...',
      'TranscriçãoBaixando e verificando a transcrição...',
    ]);
    const bars = screen.getAllByRole('progressbar');
    expect(
      bars.map((bar) => [bar.getAttribute('aria-label'), (bar.firstElementChild as HTMLElement).style.width]),
    ).toEqual([
      ['Motor local', '100%'],
      ['Voz local', '0%'],
    ]);
  });
});
