import { ArrowLeft, CloudOff, LoaderCircle } from 'lucide-react';
import { Component, lazy, Suspense, type ComponentType, type LazyExoticComponent, type ReactNode } from 'react';

import type { CloudMode } from '../lib/appModes';

export interface CloudPageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

type CloudPageComponent = LazyExoticComponent<ComponentType<CloudPageProps>>;

// Each page's code is fetched the first time its mode is shown.
const loaders: Record<CloudMode, () => Promise<{ default: ComponentType<CloudPageProps> }>> = {
  emotion: () => import('../emotion/first/EmotionTTSPage').then((module) => ({ default: module.EmotionTTSPage })),
  emotion2: () => import('../emotion/second/EmotionTTS2Page').then((module) => ({ default: module.EmotionTTS2Page })),
  gemini: () => import('../batch/GeminiBatchPage'),
};

// A loaded page stays loaded; a page whose load failed is fetched afresh on
// the next visit.
const pages = new Map<CloudMode, CloudPageComponent>();

function cloudPage(mode: CloudMode): CloudPageComponent {
  let page = pages.get(mode);
  if (!page) {
    page = lazy(() =>
      loaders[mode]().catch((error: unknown) => {
        pages.delete(mode);
        throw error;
      }),
    );
    pages.set(mode, page);
  }
  return page;
}

export function CloudPageLoading() {
  return (
    <div role="status" className="flex min-h-screen items-center justify-center gap-2 bg-background text-text">
      <LoaderCircle className="size-5 animate-spin" aria-hidden="true" />
      {' Carregando recurso de nuvem...'}
    </div>
  );
}

function CloudPageUnavailable({ onBack }: { onBack: () => void }) {
  return (
    <div
      role="alert"
      className="flex min-h-screen flex-col items-center justify-center gap-4 bg-background px-6 text-center text-text"
    >
      <CloudOff className="size-8 text-primary" aria-hidden="true" />
      <p className="max-w-md text-sm leading-relaxed">
        Não foi possível carregar este recurso de nuvem. Verifique a instalação do app e tente novamente.
      </p>
      <button
        type="button"
        onClick={onBack}
        className="inline-flex items-center gap-2 rounded-full border border-border px-4 py-2 text-sm font-semibold transition-colors hover:bg-surface"
      >
        <ArrowLeft className="size-4" aria-hidden="true" />
        Voltar para Texto para voz
      </button>
    </div>
  );
}

class CloudPageBoundary extends Component<{ onBack: () => void; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  render() {
    return this.state.failed ? <CloudPageUnavailable onBack={this.props.onBack} /> : this.props.children;
  }
}

export function CloudPage({ mode, onBack, onOpenApiConfig }: CloudPageProps & { mode: CloudMode }) {
  const Page = cloudPage(mode);
  return (
    <CloudPageBoundary key={mode} onBack={onBack}>
      <Suspense fallback={<CloudPageLoading />}>
        <Page onBack={onBack} onOpenApiConfig={onOpenApiConfig} />
      </Suspense>
    </CloudPageBoundary>
  );
}
