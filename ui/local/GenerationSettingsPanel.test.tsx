// The settings panel in the local shell: it shows the stored preferences and
// the model's state, and what it changes reaches them.
import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import { readGpuList } from '../lib/backendRecords';
import { InLocalShell, type TestShell } from '../testing/InLocalShell';
import { CUSTOM_SETTINGS_DESCRIPTION, findGenerationPreset } from './generationPresets';
import { GenerationSettingsPanel } from './GenerationSettingsPanel';
import { builtInLanguages } from './languages';
import { pitchBadgeText } from './modelSwitchStatus';

const shown = (shell: TestShell = {}, isGenerationBusy = false) => (
  <InLocalShell {...shell}>
    <GenerationSettingsPanel languages={builtInLanguages} isGenerationBusy={isGenerationBusy} />
  </InLocalShell>
);

const pressedPresets = () =>
  within(screen.getByRole('group', { name: 'Presets de geração' }))
    .getAllByRole('button')
    .filter((button) => button.getAttribute('aria-pressed') === 'true')
    .map((button) => button.textContent);
const slide = (label: string | RegExp, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

const [gpu, second] = readGpuList({
  gpus: [
    { index: 0, name: 'RTX 4060', vendor: 'nvidia', vram_gb: 8, cuda_index: 0 },
    { index: 1, name: 'RTX 3060', vendor: 'nvidia', vram_gb: 12, cuda_index: 1 },
  ],
}).gpus;

describe('GenerationSettingsPanel', () => {
  test('a preset sets its four values; a value moved by hand matches no preset; the pitch resets to zero', () => {
    render(shown({ settingsLevel: 'advanced' }));
    expect(pressedPresets()).toEqual(['Equilibrado']);
    fireEvent.click(screen.getByRole('button', { name: 'Máxima qualidade' }));
    expect(pressedPresets()).toEqual(['Máxima qualidade']);
    expect(screen.getByText(findGenerationPreset('quality').description)).toBeInTheDocument();
    expect(screen.getByLabelText('Passos de difusão')).toHaveValue('48');
    expect(screen.getByLabelText('Fidelidade à voz')).toHaveValue('2');

    slide('Velocidade', '1.25');
    expect(pressedPresets()).toEqual([]);
    expect(screen.getByText(CUSTOM_SETTINGS_DESCRIPTION)).toBeInTheDocument();
    expect(screen.getByText('1.25')).toBeInTheDocument();
    slide('Passos de difusão', '24');
    slide('Fidelidade à voz', '1');
    expect([screen.getByLabelText('Passos de difusão'), screen.getByLabelText('Fidelidade à voz')]).toEqual([
      expect.objectContaining({ value: '24' }),
      expect.objectContaining({ value: '1' }),
    ]);
    slide(/^Pitch/, '2');
    expect(screen.getByTestId('pitch-badge')).toHaveTextContent(pitchBadgeText(2));
    fireEvent.click(screen.getByRole('button', { name: 'Zerar' }));
    expect(screen.getByLabelText(/^Pitch/)).toHaveValue('0');
  });

  test('the basic level shows the speed and the language only; the level and the language are kept', () => {
    render(shown({ preferences: { synthesisLang: 'english' } }));
    expect(screen.getByLabelText('Idioma alvo')).toHaveValue('english');
    expect(screen.queryByLabelText('Passos de difusão')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Avançado' }));
    expect(screen.getByRole('button', { name: 'Avançado' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByLabelText('Passos de difusão')).toHaveValue('32');
    fireEvent.change(screen.getByLabelText('Idioma alvo'), { target: { value: 'portuguese' } });
    expect(screen.getByLabelText('Idioma alvo')).toHaveValue('portuguese');
  });

  test('a profile is chosen through the model switch, whose run locks the choice; the details open and close', () => {
    const chooseModelProfile = vi.fn();
    const { rerender } = render(shown({ switching: { chooseModelProfile } }));
    fireEvent.change(screen.getByLabelText('Qualidade do modelo'), { target: { value: 'f16_native' } });
    expect(chooseModelProfile).toHaveBeenCalledWith('f16_native');
    expect(screen.getByRole('status')).toHaveTextContent('Baixe este perfil para usar neste PC.');

    rerender(shown({ switching: { chooseModelProfile, isModelSwitching: true } }));
    expect(screen.getByLabelText('Qualidade do modelo')).toBeDisabled();
    expect(screen.getByRole('status')).toHaveTextContent('Trocando para Leve.');
    fireEvent.click(screen.getByRole('button', { name: 'Detalhes' }));
    const details = screen.getByRole('region', { name: 'Detalhes da troca do modelo' });
    expect(details).toHaveTextContent('Trocando modelo');
    expect(details).toHaveTextContent('Ativo no backend: não informado');
    fireEvent.click(screen.getByRole('button', { name: 'Ocultar detalhes' }));
    expect(screen.queryByRole('region', { name: 'Detalhes da troca do modelo' })).toBeNull();
  });

  test('the physical GPU is offered in the advanced details and switched through the shell', () => {
    const switchGpu = vi.fn(async () => {});
    const switching = {
      showTechnicalDetails: true,
      shouldShowPhysicalGpuSelector: true,
      gpuCandidates: [gpu, second],
      selectedGpuIndex: 0,
      selectedGpu: gpu,
      switchGpu,
    };
    const { rerender } = render(shown({ switching }));
    expect(screen.queryByLabelText('GPU física')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Avançado' }));
    expect(screen.getByText('GPU manual selecionada: RTX 4060.')).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText('GPU física'), { target: { value: '1' } });
    expect(switchGpu).toHaveBeenCalledWith(1);
    rerender(shown({ switching }, true));
    expect(screen.getByLabelText('GPU física')).toBeDisabled();
  });
});
