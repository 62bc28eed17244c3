import { LoaderCircle, Play, Smile, Trash2, Type, WandSparkles } from 'lucide-react';
import type { KeyboardEvent, ReactNode } from 'react';

import { cn } from '../components/cn';
import { OutsideName, OutsideText } from '../components/OutsideName';
import type { VoiceFilter } from '../lib/appPreferences';
import type { UserPreset } from '../lib/backendRecords';
import { plainName } from '../lib/plainName';
import { useLocalShell } from '../models/localShell';
import { filterPackagedVoices, genderSymbol, savedVoicePreview, type VoiceSource } from './voices';

// The filter is the stored preference's, read from the local shell.
export interface VoiceListProps {
  userPresets: UserPreset[];
  voices: string[];
  selectedVoice: string;
  selectedVoiceSource: VoiceSource;
  previewingId: string | null;
  onSelect: (name: string, source: VoiceSource) => void;
  onPreview: (id: string, file?: string) => void;
  onDeletePreset: (name: string) => void;
  onReopenVoiceDesign: (preset: UserPreset) => void;
}

const FILTERS: readonly { filter: VoiceFilter; label: string }[] = [
  { filter: 'minhas', label: '★ Minhas Vozes' },
  { filter: 'todos', label: 'Todas' },
  { filter: 'F', label: '♀ Feminino' },
  { filter: 'M', label: '♂ Masculino' },
];

const iconButton =
  'relative inline-flex size-8 shrink-0 items-center justify-center rounded-full border border-border text-text-muted transition-colors hover:border-primary hover:text-primary';

function PreviewButton({ playing, onPress }: { playing: boolean; onPress: () => void }) {
  return (
    <button
      type="button"
      title="Ouvir prévia"
      aria-label="Ouvir prévia"
      aria-pressed={playing}
      className={iconButton}
      onClick={onPress}
    >
      {playing ? (
        <LoaderCircle className="size-4 animate-spin text-primary" aria-hidden="true" />
      ) : (
        <Play className="size-4" aria-hidden="true" />
      )}
    </button>
  );
}

// The card's name is its selecting button, stretched over the whole card so
// that a click anywhere selects; the card's other buttons are its siblings,
// drawn above it, and act alone. Enter and Space stay with the card.
function VoiceCard({
  selected,
  label,
  onSelect,
  title,
  actions,
  children,
}: {
  selected: boolean;
  label: string;
  onSelect: () => void;
  title: ReactNode;
  actions: ReactNode;
  children?: ReactNode;
}) {
  return (
    <li
      className={cn(
        'relative flex min-w-0 cursor-pointer flex-col gap-2 rounded-xl border bg-background p-3 text-left transition-colors',
        selected
          ? 'border-primary bg-primary/10 shadow-sm dark:bg-primary/15'
          : 'border-border/70 hover:border-primary/60 dark:border-white/10',
      )}
    >
      <div className="flex items-center gap-2">
        <button
          type="button"
          aria-pressed={selected}
          aria-label={label}
          onClick={onSelect}
          onKeyDown={(event: KeyboardEvent) => {
            if (event.key === 'Enter' || event.key === ' ') event.stopPropagation();
          }}
          className="flex min-w-0 flex-1 items-center gap-2 text-left after:absolute after:inset-0 after:rounded-xl"
        >
          {title}
        </button>
        {actions}
      </div>
      {children}
    </li>
  );
}

function SavedVoices({
  presets,
  selectedVoice,
  selectedVoiceSource,
  previewingId,
  onSelect,
  onPreview,
  onDeletePreset,
  onReopenVoiceDesign,
}: VoiceListProps & { presets: UserPreset[] }) {
  if (presets.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 rounded-xl border border-dashed border-border px-4 py-8 text-center">
        <Smile className="size-8 text-text-muted" aria-hidden="true" />
        <p className="text-sm font-semibold">Nenhum template criado ainda.</p>
        <p className="text-sm text-text-muted">
          Use <strong>Salvar voz clonada</strong> ou <strong>Criar voz por descrição</strong> para adicionar sua
          primeira voz.
        </p>
      </div>
    );
  }
  return (
    <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
      {presets.map((preset) => {
        const preview = preset.preview_file ? savedVoicePreview(preset.preview_file) : null;
        return (
          <VoiceCard
            key={preset.name}
            label={plainName(preset.name)}
            selected={selectedVoice === preset.name && selectedVoiceSource === 'user'}
            onSelect={() => onSelect(preset.name, 'user')}
            title={
              <span className="min-w-0 flex-1 truncate text-sm font-semibold">
                <OutsideName>{preset.name}</OutsideName>
              </span>
            }
            actions={
              <>
                {preview ? (
                  <PreviewButton
                    playing={previewingId === preview.id}
                    onPress={() => onPreview(preview.id, preview.file)}
                  />
                ) : null}
                <button
                  type="button"
                  title="Remover template"
                  aria-label="Remover template"
                  className={iconButton}
                  onClick={() => onDeletePreset(preset.name)}
                >
                  <Trash2 className="size-4" aria-hidden="true" />
                </button>
              </>
            }
          >
            {preset.description ? (
              <p className="line-clamp-2 text-xs leading-relaxed text-text-muted">
                <OutsideText>{preset.description}</OutsideText>
              </p>
            ) : null}
            {preset.source === 'voice_design' && preset.voice_design ? (
              <button
                type="button"
                className="relative inline-flex items-center gap-1.5 self-start rounded-full border border-border px-2.5 py-1 text-xs font-medium transition-colors hover:border-primary hover:text-primary"
                onClick={() => onReopenVoiceDesign(preset)}
              >
                <WandSparkles className="size-3.5" aria-hidden="true" />
                Reabrir em Criar voz por descrição
              </button>
            ) : null}
            <span className="self-start rounded-full bg-primary/15 px-2 py-0.5 text-[11px] font-semibold text-primary">
              ★ Minha Voz
            </span>
          </VoiceCard>
        );
      })}
    </ul>
  );
}

function PackagedVoices({
  voices,
  filter,
  selectedVoice,
  previewingId,
  onSelect,
  onPreview,
}: VoiceListProps & { filter: Exclude<VoiceFilter, 'minhas'> }) {
  if (voices.length === 0) {
    return (
      <p role="status" className="flex items-center justify-center gap-2 py-8 text-sm text-text-muted">
        <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
        Carregando vozes…
      </p>
    );
  }
  return (
    <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2 md:grid-cols-3 lg:grid-cols-4 xl:grid-cols-5">
      {filterPackagedVoices(voices, filter).map((name) => (
        <VoiceCard
          key={name}
          label={plainName(name)}
          selected={selectedVoice === name}
          onSelect={() => onSelect(name, 'pack')}
          title={
            <>
              <span aria-hidden="true" className="text-base text-primary">
                {genderSymbol(name)}
              </span>
              <span className="min-w-0 flex-1 truncate text-sm font-semibold">
                <OutsideName>{name}</OutsideName>
              </span>
            </>
          }
          actions={<PreviewButton playing={previewingId === name} onPress={() => onPreview(name)} />}
        />
      ))}
    </ul>
  );
}

export function VoiceList(props: VoiceListProps) {
  const { userPresets, selectedVoice } = props;
  const { preferences, updatePreferences } = useLocalShell();
  const filter = preferences.voiceFilter;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-1">
        <h2 className="flex items-center gap-2 text-lg font-semibold">
          <Type className="size-5 text-primary" aria-hidden="true" />
          Texto para voz
        </h2>
        <p className="text-sm text-text-muted">
          Escolha uma voz do pack — a clonagem acontece automaticamente por trás dos panos.
        </p>
      </div>
      <div role="group" aria-label="Filtro de vozes" className="flex flex-wrap gap-2">
        {FILTERS.map((entry) => (
          <button
            key={entry.filter}
            type="button"
            aria-pressed={filter === entry.filter}
            onClick={() => updatePreferences({ voiceFilter: entry.filter })}
            className={cn(
              'rounded-full border px-3.5 py-1.5 text-xs font-semibold transition-colors',
              filter === entry.filter
                ? 'border-primary bg-primary text-on-primary'
                : 'border-border text-text hover:border-primary hover:text-primary',
            )}
          >
            {entry.label}
          </button>
        ))}
      </div>
      {filter === 'minhas' ? (
        <SavedVoices {...props} presets={userPresets} />
      ) : (
        <PackagedVoices {...props} filter={filter} />
      )}
      {selectedVoice ? (
        <p className="text-sm text-text-muted">
          Voz selecionada:{' '}
          <span className="font-semibold text-text">
            {genderSymbol(selectedVoice)} {selectedVoice}
          </span>
        </p>
      ) : null}
    </div>
  );
}
