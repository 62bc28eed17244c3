import { useCallback, useEffect, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from 'react';

import { loadGeminiKeys } from '../../gemini/keys/geminiKeys';
import {
  createdVoiceSampleUrl,
  createGeminiVoice,
  listGeminiVoices,
  mergeVoicesById,
  type CatalogueVoice,
  type CatalogueVoiceGender,
  type NextVoicePage,
} from '../../gemini/voices/geminiVoiceCatalogue';
import { errorText } from '../../lib/errorText';
import type { Emotion2Settings } from './emotion2Settings';

interface CatalogueOptions {
  settingsRef: RefObject<Emotion2Settings>;
  setSettings: Dispatch<SetStateAction<Emotion2Settings>>;
  setError: (message: string) => void;
  mountedRef: RefObject<boolean>;
  // a catalogue load closes the open sample first
  closePreview: () => void;
}

const readKeys = () => loadGeminiKeys().catch((): string[] => []);

// The Voices API side of the voice library: the loaded pages of the
// catalogue, by project, language and search, and the creation of a voice
// by description. Every load, project or language change and creation
// takes a new request number; an answer to an older one is dropped.
export function useVoiceCatalogue({ settingsRef, setSettings, setError, mountedRef, closePreview }: CatalogueOptions) {
  const [keys, setKeys] = useState<string[]>([]);
  // before the stored keys are read, an empty list says nothing of them
  const [keysRead, setKeysRead] = useState(false);
  const [voices, setVoices] = useState<CatalogueVoice[]>([]);
  const [nextPage, setNextPage] = useState<NextVoicePage | null>(null);
  const [language, setLanguage] = useState('pt-BR');
  const [searchField, setSearchField] = useState('');
  const [lastSearch, setLastSearch] = useState('');
  const [loading, setLoading] = useState(false);
  const [creating, setCreating] = useState(false);
  const [name, setName] = useState('');
  const [gender, setGender] = useState<CatalogueVoiceGender>('female');
  const [description, setDescription] = useState('');
  const [createdSample, setCreatedSample] = useState<string | null>(null);
  const request = useRef(0);
  const current = (number: number) => number === request.current && mountedRef.current;

  useEffect(() => {
    void readKeys().then((list) => {
      if (!mountedRef.current) return;
      setKeys(list);
      setKeysRead(true);
    });
  }, [mountedRef]);

  const useVoice = useCallback(
    (id: string, projectIndex?: number) =>
      setSettings((settings) => ({
        ...settings,
        voice: id,
        customVoiceId: id,
        voiceProjectIndex: projectIndex ?? settings.voiceProjectIndex,
      })),
    [setSettings],
  );

  const loadCatalogueVoices = useCallback(
    async (search: string, languageCode: string, projectIndex: number, pageToken: string) => {
      const number = ++request.current;
      closePreview();
      setLastSearch(search);
      setLoading(true);
      setError('');
      try {
        const key = (await readKeys())[projectIndex];
        if (!current(number)) return;
        if (!key) throw new Error('Configure uma chave Gemini e selecione seu projeto para consultar as vozes.');
        const page = await listGeminiVoices(key, search, pageToken, languageCode);
        if (!current(number)) return;
        setVoices((loaded) => (pageToken ? mergeVoicesById(loaded, page.voices) : page.voices));
        setNextPage(
          page.next_page_token
            ? { pageToken: page.next_page_token, search, language: languageCode, projectIndex }
            : null,
        );
      } catch (caught) {
        if (current(number)) setError(errorText(caught, 'Não foi possível carregar as vozes.'));
      } finally {
        if (current(number)) setLoading(false);
      }
    },
    [closePreview, mountedRef, setError],
  );

  const busy = loading || creating;

  // Opening the panel loads the first page only while none is loaded; the
  // page calls it once the stored keys are read (`keysRead`).
  const loadOnOpen = useCallback(() => {
    if (voices.length > 0 || busy) return;
    const project = settingsRef.current.voiceProjectIndex;
    if (!keys[project]) setError('Configure uma chave Gemini para consultar o catálogo de vozes.');
    else void loadCatalogueVoices(searchField.trim(), language, project, '');
  }, [voices.length, busy, keys, searchField, language, loadCatalogueVoices, settingsRef]);

  const changeProject = useCallback(
    (projectIndex: number) => {
      request.current += 1;
      setSettings((settings) => ({ ...settings, voiceProjectIndex: projectIndex }));
      setVoices([]);
      setNextPage(null);
      if (keys[projectIndex]) void loadCatalogueVoices(searchField.trim(), language, projectIndex, '');
      else setError('Configure uma chave Gemini para consultar as vozes deste projeto.');
    },
    [keys, searchField, language, loadCatalogueVoices, setSettings, setError],
  );

  const changeLanguage = useCallback(
    (languageCode: string) => {
      request.current += 1;
      setLanguage(languageCode);
      setSearchField('');
      setVoices([]);
      setNextPage(null);
      const project = settingsRef.current.voiceProjectIndex;
      if (keys[project]) void loadCatalogueVoices('', languageCode, project, '');
      else setError('Configure uma chave Gemini para consultar o catálogo.');
    },
    [keys, loadCatalogueVoices, settingsRef, setError],
  );

  const search = () =>
    void loadCatalogueVoices(searchField.trim(), language, settingsRef.current.voiceProjectIndex, '');
  const showMore = () => {
    if (nextPage)
      void loadCatalogueVoices(nextPage.search, nextPage.language, nextPage.projectIndex, nextPage.pageToken);
  };
  const refreshKeys = () =>
    void readKeys().then((list) => {
      if (mountedRef.current) setKeys(list);
    });

  const createAndUseVoice = async () => {
    if (name.trim() === '' || description.trim() === '') {
      setError('Dê um nome e descreva a identidade vocal antes de criar a voz.');
      return;
    }
    const { voiceProjectIndex: project, model } = settingsRef.current;
    request.current += 1;
    setCreating(true);
    setError('');
    try {
      const key = (await readKeys())[project];
      if (!key) throw new Error('Configure uma chave Gemini e selecione o projeto da voz.');
      const voice = await createGeminiVoice(key, {
        model,
        displayName: name.trim(),
        description: description.trim(),
        gender,
      });
      if (!mountedRef.current) return;
      useVoice(voice.id, project);
      setVoices((loaded) => mergeVoicesById([voice], loaded));
      setCreatedSample(createdVoiceSampleUrl(voice));
      setName('');
      setDescription('');
    } catch (caught) {
      if (mountedRef.current) setError(errorText(caught, 'Não foi possível criar a voz.'));
    } finally {
      if (mountedRef.current) setCreating(false);
    }
  };

  return {
    keys,
    keysRead,
    voices,
    nextPage,
    language,
    searchField,
    setSearchField,
    lastSearch,
    loading,
    creating,
    busy,
    creation: { name, setName, gender, setGender, description, setDescription, sample: createdSample },
    useVoice,
    loadOnOpen,
    changeProject,
    changeLanguage,
    search,
    showMore,
    refreshKeys,
    createAndUseVoice,
  };
}
