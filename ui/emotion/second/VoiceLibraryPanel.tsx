import { ChevronDown, LoaderCircle, RefreshCw, Search, Star } from 'lucide-react';
import type { Ref } from 'react';

import { Button } from '../../components/Button';
import { describeCatalogueVoice, languageLabel } from '../../gemini/voices/catalogueVoiceSummary';
import type { CatalogueVoice, CatalogueVoiceGender } from '../../gemini/voices/geminiVoiceCatalogue';
import { cn } from '../../components/cn';
import { plainName, plainText } from '../../lib/plainName';
import { favoriteKey, type FavoriteVoice } from './emotion2Favorites';
import type { Emotion2Settings } from './emotion2Settings';
import { projectIndexFor } from './emotion2VoiceChoice';
import { Collapsible, fieldHelp, fieldLabel, fieldSelect, NewWindowLink } from './Emotion2FormSections';
import { googleAiStudioOrigin } from './googleSites';
import { SavedSampleCard } from './SavedSampleCard';
import type { useVoiceCatalogue } from './useVoiceCatalogue';
import { cacheKeyOf, type useVoiceSamples } from './useVoiceSamples';
import { matchesVoiceFilter, voiceDisplayLabel } from './voicePreviewCache';

interface LibraryPanelProps {
  open: boolean;
  onToggle: () => void;
  searchRef: Ref<HTMLInputElement>;
  settings: Emotion2Settings;
  favorites: readonly FavoriteVoice[];
  onToggleFavorite: (favorite: FavoriteVoice) => void;
  catalogue: ReturnType<typeof useVoiceCatalogue>;
  samples: ReturnType<typeof useVoiceSamples>;
  error: string;
}

interface ListedVoice {
  voice: CatalogueVoice;
  savedDescription: string;
}

// Saved samples of this project that pass the last search come first, each
// shown as its catalogue voice under the user's own name.
function listedVoices(
  catalogue: LibraryPanelProps['catalogue'],
  samples: LibraryPanelProps['samples'],
  settings: Emotion2Settings,
): ListedVoice[] {
  const saved = samples.cache
    .filter(
      (entry) =>
        (entry.projectIndex === undefined || entry.projectIndex === settings.voiceProjectIndex) &&
        matchesVoiceFilter(entry, catalogue.lastSearch, catalogue.language),
    )
    .map((entry) => {
      const loaded = catalogue.voices.find((voice) => voice.id === entry.voiceId);
      return {
        voice: {
          ...loaded,
          id: entry.voiceId,
          display_name: entry.label,
          description: entry.description || loaded?.description,
          language_code: entry.languageCode,
        },
        savedDescription: entry.description ?? '',
      };
    });
  const savedIds = new Set(saved.map((each) => each.voice.id));
  return [
    ...saved,
    ...catalogue.voices.filter((voice) => !savedIds.has(voice.id)).map((voice) => ({ voice, savedDescription: '' })),
  ];
}

const genders: [CatalogueVoiceGender, string][] = [
  ['female', 'Feminina'],
  ['male', 'Masculina'],
  ['neutral', 'Neutra'],
];

// The voice library of the second emotion page: the catalogue of a key's
// project, samples kept on the device, favourites and voices made from a
// description.
export function VoiceLibraryPanel({
  open,
  onToggle,
  searchRef,
  settings,
  favorites,
  onToggleFavorite,
  catalogue,
  samples,
  error,
}: LibraryPanelProps) {
  const { busy } = catalogue;
  const favoriteKeys = new Set(favorites.map(favoriteKey));
  const rows = listedVoices(catalogue, samples, settings);
  return (
    <section aria-labelledby="emotiontts2-library-heading" className="rounded-2xl border border-border bg-surface">
      <h2 id="emotiontts2-library-heading" className="text-base font-bold text-text">
        <button
          type="button"
          aria-expanded={open}
          onClick={onToggle}
          className="flex w-full items-center justify-between gap-2 px-5 py-4 text-left"
        >
          Biblioteca de vozes 3.8 · trocar ou criar voz
          <ChevronDown className={cn('size-4 transition-transform', open && 'rotate-180')} aria-hidden="true" />
        </button>
      </h2>
      {open && (
        <div className="flex flex-col gap-4 px-5 pb-5">
          <p className={fieldHelp}>
            Explore as novas vozes do Google ou crie uma identidade vocal brasileira por descrição. O catálogo só é
            consultado quando você abre esta seção.
          </p>
          <p className={fieldHelp}>
            As características do catálogo são resumidas em português no próprio app, sem usar cota. Ao salvar uma
            amostra, você pode escolher o nome e editar a descrição.
          </p>
          <div className="flex flex-col gap-2">
            <label htmlFor="emotiontts2-project" className={fieldLabel}>
              Projeto para catálogo e vozes próprias
            </label>
            <div className="flex items-center gap-2">
              <select
                id="emotiontts2-project"
                className={fieldSelect}
                disabled={busy}
                value={settings.voiceProjectIndex}
                onChange={(event) => catalogue.changeProject(Number(event.target.value))}
              >
                {catalogue.keys.length === 0 ? (
                  <option value={0}>Nenhuma chave configurada</option>
                ) : (
                  catalogue.keys.map((_, index) => <option key={index} value={index}>{`Chave ${index + 1}`}</option>)
                )}
              </select>
              <Button
                type="button"
                variant="outline"
                className="shrink-0"
                disabled={busy}
                onClick={catalogue.refreshKeys}
              >
                <RefreshCw className="size-4" aria-hidden="true" />
                Atualizar chaves
              </Button>
            </div>
            <p className={fieldHelp}>
              A escolha acima serve para consultar o catálogo e criar vozes no projeto. Com vozes públicas, a chave de
              síntese gira automaticamente a cada geração completa; vozes criadas ou replicadas exigem a chave do
              projeto de origem.
            </p>
          </div>

          <div className="flex flex-col gap-2">
            <h3 className="flex items-center gap-2 text-sm font-semibold text-text">
              <Star className="size-4 fill-current text-primary" aria-hidden="true" />
              Vozes favoritas
            </h3>
            {favorites.length === 0 ? (
              <p className={fieldHelp}>Toque na estrela de uma voz para encontrá-la rapidamente aqui.</p>
            ) : (
              <ul className="flex flex-wrap gap-2">
                {favorites.map((favorite) => {
                  const label = plainName(
                    voiceDisplayLabel(samples.cache, favorite.id, favorite.label, favorite.projectIndex),
                  );
                  return (
                    <li
                      key={favoriteKey(favorite)}
                      className="flex items-center rounded-full border border-border bg-background/60"
                    >
                      <button
                        type="button"
                        disabled={busy}
                        className="px-3 py-1 text-xs text-text disabled:opacity-60"
                        onClick={() => catalogue.chooseVoice(favorite.id, favorite.projectIndex)}
                      >
                        <bdi>{label}</bdi>
                        {favorite.projectIndex === undefined ? '' : ` · chave ${favorite.projectIndex + 1}`}
                      </button>
                      <button
                        type="button"
                        aria-label={`Remover ${label} dos favoritos`}
                        className="pr-2 text-primary"
                        onClick={() => onToggleFavorite(favorite)}
                      >
                        <Star className="size-3.5 fill-current" aria-hidden="true" />
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
          </div>

          <div className="flex flex-wrap items-end gap-2">
            <select
              aria-label="Idioma das vozes"
              className={cn(fieldSelect, 'w-auto')}
              disabled={busy}
              value={catalogue.language}
              onChange={(event) => catalogue.changeLanguage(event.target.value)}
            >
              <option value="pt-BR">Português (Brasil)</option>
              <option value="pt-PT">Português (Portugal)</option>
              <option value="">Todos os idiomas</option>
            </select>
            <input
              ref={searchRef}
              type="search"
              aria-label="Buscar voz"
              placeholder="Buscar por nome ou timbre"
              value={catalogue.searchField}
              onChange={(event) => catalogue.setSearchField(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter' && !busy) catalogue.search();
              }}
              className={cn(fieldSelect, 'min-w-48 flex-1')}
            />
            <Button type="button" disabled={busy} onClick={catalogue.search}>
              {busy ? (
                <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
              ) : (
                <Search className="size-4" aria-hidden="true" />
              )}
              {' Buscar vozes'}
            </Button>
          </div>
          <p className={fieldHelp}>
            {'Não sabe o que buscar? '}
            <NewWindowLink href={`${googleAiStudioOrigin}/generate-speech`}>
              Explorar o catálogo de vozes no Google AI Studio{' '}
            </NewWindowLink>
            {' ou pesquise aqui por nome, sotaque ou timbre.'}
          </p>
          <p className={fieldHelp}>
            <strong>Ouvir amostra</strong>
            {' gera uma frase curta e usa uma requisição da cota. Depois de ouvir, dê um nome à voz e escolha '}
            <strong>Salvar voz e amostra</strong>
            {' para encontrá-la e ouvir novamente sem gerar outro áudio. As vozes salvas aparecem primeiro.'}
          </p>

          {rows.length > 0 && (
            <ul
              aria-label="Vozes encontradas"
              className={cn('flex flex-col gap-2 overflow-y-auto pr-1', samples.preview ? 'max-h-[40rem]' : 'max-h-96')}
            >
              {rows.map(({ voice, savedDescription }) => {
                const projectIndex = projectIndexFor(voice.id, settings);
                const key = cacheKeyOf(voice.id, settings);
                const label = plainName(
                  voiceDisplayLabel(samples.cache, voice.id, voice.display_name ?? '', projectIndex),
                );
                const description = plainText(savedDescription || describeCatalogueVoice(voice));
                const language = languageLabel(voice.language_code ?? '');
                const hasSaved = samples.cache.some((entry) => entry.cacheKey === key);
                const isFavorite = favoriteKeys.has(favoriteKey({ id: voice.id, projectIndex }));
                const isOpen = samples.preview?.cacheKey === key;
                const isLoading = samples.loadingKey === key;
                const sampleText = isLoading
                  ? 'Cancelar amostra'
                  : isOpen
                    ? 'Fechar amostra'
                    : hasSaved
                      ? 'Ouvir salva'
                      : 'Ouvir amostra';
                const favorite: FavoriteVoice = {
                  id: voice.id,
                  label,
                  languageCode: voice.language_code,
                  projectIndex,
                };
                return (
                  <li
                    key={voice.id}
                    className="flex flex-col gap-2 rounded-xl border border-border bg-background/60 p-3"
                  >
                    <div className="flex flex-wrap items-center gap-2">
                      <div className="min-w-0 flex-1">
                        <p className="truncate text-sm font-semibold text-text">
                          <bdi>{label}</bdi>
                        </p>
                        <p className="text-xs text-text-muted">
                          {language}
                          {language && description ? ' · ' : ''}
                          {description && <bdi>{description}</bdi>}
                        </p>
                      </div>
                      <Button
                        type="button"
                        size="icon"
                        variant="ghost"
                        aria-pressed={isFavorite}
                        aria-label={isFavorite ? `Desfavoritar ${label}` : `Favoritar ${label}`}
                        onClick={() => onToggleFavorite(favorite)}
                      >
                        <Star className={cn('size-4', isFavorite && 'fill-current text-primary')} aria-hidden="true" />
                      </Button>
                      <Button
                        type="button"
                        size="sm"
                        variant={hasSaved ? 'default' : 'outline'}
                        disabled={busy || samples.savingKey === key || (samples.loadingKey !== null && !isLoading)}
                        onClick={() => void samples.togglePreview(voice)}
                      >
                        {isLoading && <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />}
                        {sampleText}
                      </Button>
                      <Button
                        type="button"
                        size="sm"
                        variant="outline"
                        disabled={busy}
                        onClick={() => catalogue.chooseVoice(voice.id, projectIndex)}
                      >
                        Usar voz
                      </Button>
                    </div>
                    {isOpen && samples.preview && (
                      <SavedSampleCard
                        key={key}
                        label={label}
                        description={description}
                        player={samples.player}
                        saved={samples.preview.saved}
                        saving={samples.savingKey === key}
                        canSave={samples.cacheReady}
                        onSave={(name, text) => samples.saveSample(voice, name, text)}
                        onRemove={() => void samples.removeSample(voice)}
                      />
                    )}
                  </li>
                );
              })}
            </ul>
          )}
          {catalogue.nextPage && (
            <Button type="button" variant="outline" className="self-start" disabled={busy} onClick={catalogue.showMore}>
              Mostrar mais vozes
            </Button>
          )}

          <CreateVoiceBlock catalogue={catalogue} />

          {error && (
            <p role="alert" className="rounded-xl border border-red-500/50 bg-red-500/10 px-4 py-3 text-sm text-text">
              {error}
            </p>
          )}
        </div>
      )}
    </section>
  );
}

function CreateVoiceBlock({ catalogue }: { catalogue: LibraryPanelProps['catalogue'] }) {
  const { creation, busy } = catalogue;
  return (
    <Collapsible title="Criar voz por descrição">
      <label className={fieldLabel}>
        Nome da voz
        <input
          type="text"
          maxLength={80}
          value={creation.name}
          placeholder="Ex.: Narradora acolhedora"
          onChange={(event) => creation.setName(event.target.value)}
          className={cn(fieldSelect, 'mt-1 font-normal')}
        />
      </label>
      <label className={fieldLabel}>
        Apresentação vocal
        <select
          value={creation.gender}
          onChange={(event) => creation.setGender(event.target.value as CatalogueVoiceGender)}
          className={cn(fieldSelect, 'mt-1 font-normal')}
        >
          {genders.map(([value, text]) => (
            <option key={value} value={value}>
              {text}
            </option>
          ))}
        </select>
      </label>
      <label className={fieldLabel}>
        Identidade vocal permanente
        <textarea
          rows={3}
          maxLength={500}
          value={creation.description}
          placeholder="Ex.: Narradora brasileira adulta, timbre quente e aveludado, sotaque paulistano suave e dicção clara."
          onChange={(event) => creation.setDescription(event.target.value)}
          className="mt-1 w-full rounded-xl border border-border bg-surface px-3 py-2 text-sm font-normal text-text outline-none focus-visible:ring-2 focus-visible:ring-primary"
        />
      </label>
      <p className={fieldHelp}>
        Descreva timbre, idade e sotaque aqui. Use a direção emocional abaixo apenas para a interpretação de cada áudio.
      </p>
      <Button type="button" className="self-start" disabled={busy} onClick={() => void catalogue.createAndUseVoice()}>
        {busy && <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />}
        {' Criar e usar voz'}
      </Button>
      {creation.sample && <audio controls src={creation.sample} aria-label="Prévia da voz criada" className="w-full" />}
    </Collapsible>
  );
}
