import { MicVocal, Smile, Sparkles, Type, type LucideIcon } from 'lucide-react';
import type { KeyboardEvent } from 'react';

import { cn } from '../components/cn';
import { LiquidMetalFrame } from '../components/LiquidMetalFrame';
import type { AppMode } from '../lib/appModes';

export const MODE_TABS: readonly { id: AppMode; label: string; icon: LucideIcon }[] = [
  { id: 'tts', label: 'Texto para voz (local)', icon: Type },
  { id: 'clone', label: 'Clonar voz (local)', icon: MicVocal },
  { id: 'design', label: 'Salvar voz clonada', icon: Smile },
  { id: 'voiceDesign', label: 'Criar voz por descrição', icon: Sparkles },
  { id: 'emotion', label: 'Emotion TTS 1.0', icon: Sparkles },
  { id: 'emotion2', label: 'Emotion TTS 2.0', icon: Sparkles },
  { id: 'gemini', label: 'Voz Gemini (nuvem)', icon: Sparkles },
];

interface ModeTabsProps {
  mode: AppMode;
  onModeChange: (mode: AppMode) => void;
}

const NAVIGATION_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'Home', 'End']);

// Moving with the keys also switches the mode: the target tab is focused
// and then pressed.
function moveFocus(event: KeyboardEvent<HTMLButtonElement>) {
  if (!NAVIGATION_KEYS.has(event.key)) return;
  const strip = event.currentTarget.closest('[role="tablist"]');
  const tabs = strip ? [...strip.querySelectorAll<HTMLElement>('[role="tab"]')] : [];
  const current = tabs.indexOf(event.currentTarget);
  if (current < 0) return;
  event.preventDefault();
  const last = tabs.length - 1;
  const target =
    event.key === 'Home'
      ? 0
      : event.key === 'End'
        ? last
        : event.key === 'ArrowRight'
          ? current === last
            ? 0
            : current + 1
          : current === 0
            ? last
            : current - 1;
  tabs[target].focus();
  tabs[target].click();
}

export function ModeTabs({ mode, onModeChange }: ModeTabsProps) {
  return (
    <LiquidMetalFrame
      role="tablist"
      aria-label="Recursos do Morvane"
      borderWidth={2}
      className="rounded-[24px]"
      metalConfig={{ colorBack: '#D97757' }}
      contentClassName="grid grid-cols-2 gap-1 rounded-[22px] bg-surface p-1.5 sm:grid-cols-3 xl:grid-cols-7"
    >
      {MODE_TABS.map(({ id, label, icon: Icon }) => {
        const selected = id === mode;
        return (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={selected}
            aria-label={label}
            tabIndex={selected ? 0 : -1}
            onClick={() => onModeChange(id)}
            onKeyDown={moveFocus}
            className={cn(
              'flex min-h-12 items-center justify-center gap-2 rounded-xl border px-2 py-2.5 text-sm font-medium transition-colors',
              selected
                ? 'border-white/55 bg-[#141413] text-white'
                : 'border-transparent text-text-muted hover:border-border hover:bg-surface-hover hover:text-text dark:hover:border-white/15 dark:hover:bg-white/5 dark:hover:text-white',
            )}
          >
            <Icon className="size-4 shrink-0" aria-hidden="true" />
            <span className="text-center leading-tight">{label}</span>
          </button>
        );
      })}
    </LiquidMetalFrame>
  );
}
