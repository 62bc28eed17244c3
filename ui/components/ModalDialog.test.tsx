import { render, screen } from '@testing-library/react';
import { describe, expect, test } from 'vitest';

import { LiquidMetal } from './LiquidMetal';
import { LiquidMetalButton } from './LiquidMetalButton';
import { LiquidMetalFrame } from './LiquidMetalFrame';
import { ModalDialog } from './ModalDialog';

describe('ModalDialog', () => {
  test('without a description draws none and names no description', () => {
    render(
      <ModalDialog open onOpenChange={() => {}} title="Configurações do Gemini">
        <p>corpo</p>
      </ModalDialog>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Configurações do Gemini' });
    expect(dialog).not.toHaveAttribute('aria-describedby');
    expect(dialog.querySelector('p')?.textContent).toBe('corpo');
    expect(screen.getByRole('button', { name: 'Fechar' })).toBeInTheDocument();
  });

  test('a description is the dialog’s accessible description', () => {
    render(<ModalDialog open onOpenChange={() => {}} title="Título" description="Explicação curta" />);
    expect(screen.getByRole('dialog')).toHaveAccessibleDescription('Explicação curta');
  });
});

describe('LiquidMetal family', () => {
  test('passes attributes and references through, and a caller’s class overrides the base', () => {
    let frame: HTMLDivElement | null = null;
    let button: HTMLButtonElement | null = null;
    render(
      <>
        <LiquidMetalFrame
          ref={(element) => void (frame = element)}
          role="tablist"
          aria-label="Recursos"
          className="rounded-[24px]"
        >
          conteúdo
        </LiquidMetalFrame>
        <LiquidMetalButton ref={(element) => void (button = element)} type="submit" aria-label="Gerar">
          Gerar
        </LiquidMetalButton>
      </>,
    );
    expect(frame).toBe(screen.getByRole('tablist', { name: 'Recursos' }));
    expect(frame!.className).toContain('rounded-[24px]');
    expect(frame!.className).not.toContain('rounded-[0.75rem]');
    expect(button).toBe(screen.getByRole('button', { name: 'Gerar' }));
    expect(button!).toHaveAttribute('type', 'submit');
  });

  test('the metal layer is decorative and keeps its display name', () => {
    const { container } = render(<LiquidMetal colorBack="#123456" style={{ backgroundColor: 'red', opacity: 0.5 }} />);
    const layer = container.firstElementChild as HTMLElement;
    expect(layer).toHaveAttribute('aria-hidden', 'true');
    expect(layer.style.backgroundColor).toBe('rgb(18, 52, 86)');
    expect(layer.style.opacity).toBe('0.5');
    expect(LiquidMetal.displayName).toBe('LiquidMetal');
  });
});
