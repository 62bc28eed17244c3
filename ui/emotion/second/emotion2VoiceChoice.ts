// The second emotion page's voice: which one the settings name, what it is
// called, and the groups of the voice selector.

import { geminiVoices } from '../../gemini/voices/cloudVoices';
import { isProjectVoice, type CatalogueVoice } from '../../gemini/voices/geminiVoiceCatalogue';
import type { FavoriteVoice } from './emotion2Favorites';
import type { Emotion2Settings } from './emotion2Settings';
import { voiceDisplayLabel, type PreviewCacheEntry } from './voicePreviewCache';

export interface SelectedVoice {
  id: string;
  // the key position, for a project voice only
  projectIndex?: number;
  label: string;
  languageCode?: string;
}

export interface VoiceSources {
  catalogue: readonly CatalogueVoice[];
  favorites: readonly FavoriteVoice[];
  cache: readonly PreviewCacheEntry[];
}

export const voiceIdOf = (settings: Pick<Emotion2Settings, 'voice' | 'customVoiceId'>) =>
  settings.voice === 'custom' ? settings.customVoiceId.trim() : settings.voice;

export const projectIndexFor = (id: string, settings: Pick<Emotion2Settings, 'voiceProjectIndex'>) =>
  isProjectVoice(id) ? settings.voiceProjectIndex : undefined;

const withLanguage = (label: string, languageCode: string | undefined) =>
  languageCode ? `${label} · ${languageCode}` : label;

// The name of a voice as the page shows it: a saved name first, then the
// catalogue's, a favourite's, or the classic voice's Portuguese label.
export function voiceLabel(
  id: string,
  projectIndex: number | undefined,
  { catalogue, favorites, cache }: VoiceSources,
): string {
  const fallback =
    catalogue.find((voice) => voice.id === id)?.display_name ??
    favorites.find((favorite) => favorite.id === id && favorite.projectIndex === projectIndex)?.label ??
    geminiVoices.find((voice) => voice.name === id)?.label ??
    '';
  return voiceDisplayLabel(cache, id, fallback, projectIndex);
}

export function selectedVoiceOf(settings: Emotion2Settings, sources: VoiceSources): SelectedVoice {
  const id = voiceIdOf(settings);
  const projectIndex = projectIndexFor(id, settings);
  const languageCode = sources.catalogue.find((voice) => voice.id === id)?.language_code;
  return { id, projectIndex, label: voiceLabel(id, projectIndex, sources), languageCode };
}

export interface VoiceOption {
  value: string;
  text: string;
}

export interface VoiceGroup {
  label: string;
  options: VoiceOption[];
}

// The selector's groups, in order; a voice is listed only in the first
// group that holds it. `language` is the catalogue's language ('' for all).
export function voiceChoiceGroups(settings: Emotion2Settings, sources: VoiceSources, language: string): VoiceGroup[] {
  const listed = new Set<string>();
  const group = (label: string, options: VoiceOption[]): VoiceGroup => {
    const fresh = options.filter((option) => !listed.has(option.value));
    fresh.forEach((option) => listed.add(option.value));
    return { label, options: fresh };
  };
  const project = settings.voiceProjectIndex;
  const ofProject = (index: number | undefined) => index === undefined || index === project;
  const groups = [
    group(
      'Favoritas',
      sources.favorites
        .filter((favorite) => ofProject(favorite.projectIndex))
        .map((favorite) => ({
          value: favorite.id,
          text: withLanguage(voiceLabel(favorite.id, favorite.projectIndex, sources), favorite.languageCode),
        })),
    ),
    group(
      'Salvas neste dispositivo',
      sources.cache
        .filter((entry) => ofProject(entry.projectIndex))
        .map((entry) => ({ value: entry.voiceId, text: withLanguage(entry.label, entry.languageCode) })),
    ),
  ];
  if (sources.catalogue.length > 0) {
    const classic = new Set(geminiVoices.map((voice) => voice.name));
    groups.push(
      group(
        `Biblioteca Gemini 3.8 · ${language || 'todos os idiomas'}`,
        sources.catalogue
          .filter((voice) => !classic.has(voice.id))
          .map((voice) => ({
            value: voice.id,
            text: withLanguage(voiceLabel(voice.id, projectIndexFor(voice.id, settings), sources), voice.language_code),
          })),
      ),
    );
  }
  groups.push(
    group(
      'Vozes clássicas',
      geminiVoices.map((voice) => ({ value: voice.name, text: voice.label })),
    ),
  );
  if (settings.voice !== 'custom' && !listed.has(settings.voice)) {
    const id = settings.voice;
    groups.push({
      label: '',
      options: [{ value: id, text: `${voiceLabel(id, projectIndexFor(id, settings), sources)} · voz selecionada` }],
    });
  }
  groups.push({ label: '', options: [{ value: 'custom', text: 'Voz personalizada (ID do Google AI Studio)' }] });
  return groups.filter((each) => each.options.length > 0);
}
