// Every shared component in its states, for the browser tests and their
// screenshots. Never part of the interface's build.
import { Sparkles, Wand2 } from 'lucide-react';
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';

import { ErrorAlert } from '../../ui/components/ErrorAlert';
import { LiquidMetalButton } from '../../ui/components/LiquidMetalButton';
import { LiquidMetalFrame } from '../../ui/components/LiquidMetalFrame';
import { ModalDialog } from '../../ui/components/ModalDialog';
import { ThemeToggle } from '../../ui/components/ThemeToggle';
import './pages.css';

const swatches = [
  'background',
  'surface',
  'surface-hover',
  'border',
  'primary',
  'primary-hover',
  'text',
  'text-muted',
  'accent',
  'success',
  'info',
  'progress-track',
];

declare global {
  interface Window {
    galleryEvents: string[];
  }
}
window.galleryEvents = [];

function Gallery() {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [alertShown, setAlertShown] = useState(true);
  const closeDialog = (open: boolean) => {
    window.galleryEvents.push(`onOpenChange:${open}`);
    if (new URLSearchParams(location.search).has('stubborn')) return;
    setDialogOpen(open);
  };

  return (
    <main className="mx-auto flex min-h-screen max-w-5xl flex-col gap-6 p-8 font-sans">
      <header className="flex items-center justify-between">
        <div>
          <h1 className="text-2xl font-bold text-primary">Morvane</h1>
          <p className="text-sm text-text-muted">Componentes compartilhados da interface</p>
        </div>
        <ThemeToggle />
      </header>

      <section aria-label="Paleta" className="grid grid-cols-6 gap-3">
        {swatches.map((name) => (
          <div key={name} className="flex flex-col gap-1.5">
            <div
              data-swatch={name}
              className="h-12 rounded-lg border border-border"
              style={{ backgroundColor: `var(--color-${name})` }}
            />
            <code className="text-[11px] text-text-muted">--color-{name}</code>
          </div>
        ))}
      </section>

      <div className="grid grid-cols-2 gap-6">
        <LiquidMetalFrame data-testid="frame" aria-label="Moldura padrão" role="group">
          <div className="flex flex-col gap-2 p-5">
            <h2 className="text-lg font-semibold">Texto para voz</h2>
            <p className="text-sm text-text-muted">
              Moldura com anel de 2 px na cor padrão, borda de 1 px e superfície interna.
            </p>
          </div>
        </LiquidMetalFrame>
        <LiquidMetalFrame data-testid="frame-wide" borderWidth={4} metalConfig={{ colorBack: '#6a9bcc', speed: 0.4 }}>
          <div className="flex flex-col gap-2 p-5">
            <h2 className="text-lg font-semibold">Anel personalizado</h2>
            <p className="text-sm text-text-muted">Anel de 4 px com cor própria em metalConfig.</p>
          </div>
        </LiquidMetalFrame>
      </div>

      <section aria-label="Botões" className="flex flex-wrap items-center gap-4">
        <LiquidMetalButton
          type="button"
          icon={<Sparkles className="size-4" aria-hidden="true" />}
          onClick={() => setDialogOpen(true)}
        >
          Abrir diálogo
        </LiquidMetalButton>
        <LiquidMetalButton type="button" disabled icon={<Wand2 className="size-4" aria-hidden="true" />}>
          Gerar áudio
        </LiquidMetalButton>
        <button
          type="button"
          className="rounded-full border border-border px-4 py-2 text-sm font-semibold hover:bg-surface"
        >
          Botão simples
        </button>
        <button
          type="button"
          disabled
          className="rounded-full border border-border px-4 py-2 text-sm font-semibold opacity-40"
        >
          Desativado
        </button>
        <button
          type="button"
          disabled
          data-contrast="primary"
          className="rounded-full bg-primary px-4 py-2 text-sm font-semibold opacity-40"
        >
          Desativado primário
        </button>
        <input
          aria-label="Campo de texto"
          placeholder="Campo com foco"
          className="rounded-xl border border-border bg-surface px-3 py-2 text-sm outline-none"
        />
      </section>

      {alertShown ? (
        <ErrorAlert
          message="Falha ao tentar iniciar o backend novamente: Timeout aguardando evento backend-ready no stdout."
          onDismiss={() => setAlertShown(false)}
        />
      ) : (
        <p className="text-sm text-text-muted">Aviso dispensado.</p>
      )}

      <ModalDialog
        open={dialogOpen}
        onOpenChange={closeDialog}
        title="Escolher modelo local"
        description="Baixe o perfil leve para começar; o de alta qualidade pode ser preparado depois."
      >
        <div className="flex flex-col gap-4">
          <label className="flex flex-col gap-1.5 text-sm">
            Nome do perfil
            <input className="rounded-xl border border-border bg-surface px-3 py-2" defaultValue="Leve" />
          </label>
          <div className="flex justify-end gap-3">
            <button
              type="button"
              className="rounded-full border border-border px-4 py-2 text-sm"
              onClick={() => closeDialog(false)}
            >
              Cancelar
            </button>
            <LiquidMetalButton type="button">Baixar modelo</LiquidMetalButton>
          </div>
        </div>
      </ModalDialog>
      <ModalDialog open={false} onOpenChange={() => {}} title="Sem descrição" />
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Gallery />
  </StrictMode>,
);
