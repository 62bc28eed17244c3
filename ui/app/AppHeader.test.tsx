import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, test, vi } from 'vitest';

import { AppFooter } from './AppFooter';
import { AppHeader } from './AppHeader';
import { backendStatusChip, type BackendStatusInput } from './backendStatusChip';

beforeEach(() => localStorage.clear());

const idle: BackendStatusInput = {
  startupActive: false,
  backendOnline: null,
  selectedModelMissing: false,
  modelLoading: false,
  modelLoaded: false,
  packagedVoicesEmpty: true,
};

function renderHeader(overrides: Partial<Parameters<typeof AppHeader>[0]> = {}) {
  const actions = {
    onToggleRuntimeAlerts: vi.fn(),
    onOpenModelSetup: vi.fn(),
    onOpenApiConfig: vi.fn(),
    onToggleTheme: vi.fn(),
  };
  render(
    <AppHeader
      backendStatus={backendStatusChip(idle)}
      apiKeyStatus="checking"
      isDark={false}
      runtimeAlertsExpanded={false}
      {...actions}
      {...overrides}
    />,
  );
  return actions;
}

describe('AppHeader', () => {
  test.each([
    ['valid', 'API configurada'],
    ['invalid', 'API inválida'],
    ['checking', 'Verificando API'],
    ['missing', 'API não configurada'],
  ] as const)('the key status %s is labelled "%s" inside the settings button', (status, label) => {
    renderHeader({ apiKeyStatus: status });
    expect(screen.getByRole('img', { name: label }).closest('button')).toHaveTextContent('Configurações');
  });

  test('its buttons call their actions and describe what they open', () => {
    const actions = renderHeader({ runtimeAlertsExpanded: true, isDark: true });
    const chip = screen.getByRole('button', { name: 'Iniciando Morvane' });
    expect(chip).toHaveAttribute('aria-expanded', 'true');
    expect(chip).toHaveAttribute('aria-controls', 'runtime-details-panel');
    fireEvent.click(chip);
    fireEvent.click(screen.getByRole('button', { name: 'Modelos locais' }));
    fireEvent.click(screen.getByRole('button', { name: 'Usar tema claro' }));
    expect(screen.getByRole('button', { name: 'Modelos locais' })).toHaveAttribute('aria-haspopup', 'dialog');
    expect(actions.onToggleRuntimeAlerts).toHaveBeenCalledOnce();
    expect(actions.onOpenModelSetup).toHaveBeenCalledOnce();
    expect(actions.onToggleTheme).toHaveBeenCalledOnce();
    expect(screen.getAllByRole('button').every((button) => button.getAttribute('type') === 'button')).toBe(true);
  });
});

describe('backendStatusChip', () => {
  test.each([
    [{ startupActive: true, backendOnline: false }, 'Preparando Morvane'],
    [{ backendOnline: false, selectedModelMissing: true }, 'Backend indisponivel'],
    [{ backendOnline: true, selectedModelMissing: true, modelLoaded: true }, 'Modelo ausente'],
    [{ backendOnline: true, modelLoading: true, modelLoaded: true }, 'Carregando modelo'],
    [{ backendOnline: true, modelLoaded: true }, 'Pronto'],
    [{ backendOnline: true }, 'Carregando vozes'],
    [{ backendOnline: true, packagedVoicesEmpty: false }, 'Morvane pronto'],
    [{}, 'Iniciando Morvane'],
  ])('%o reads "%s"', (input, text) => {
    render(<>{backendStatusChip({ ...idle, ...input }).node}</>);
    expect(document.body.textContent).toBe(` ${text}`);
  });
});

describe('AppFooter', () => {
  test('shows the version, then follows the backend code version', () => {
    localStorage.setItem('morvane_backend_code_version', '2.0.1');
    const { container } = render(<AppFooter version="1.0.3-beta.15" />);
    expect(container.textContent).toBe('Morvane Beta 1.0.3-beta.15·BK2.0.1');
    act(() => void window.dispatchEvent(new CustomEvent('morvane_backend_code_version_changed', { detail: '2.1.0' })));
    expect(container.textContent).toBe('Morvane Beta 1.0.3-beta.15·BK2.1.0');
    act(() => void window.dispatchEvent(new CustomEvent('morvane_backend_code_version_changed', { detail: 5 })));
    expect(container.textContent).toBe('Morvane Beta 1.0.3-beta.15');
    act(() => void window.dispatchEvent(new CustomEvent('morvane_backend_code_version_changed')));
    expect(container.textContent).toBe('Morvane Beta 1.0.3-beta.15');
  });
});
