import { useCallback, useEffect, useRef, useState, type Dispatch } from 'react';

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
import type { PageLife } from '../usePageLife';
import type { Emotion2FormAction } from './emotion2PageForm';
import type { Emotion2Settings } from './emotion2Settings';

interface CatalogueOptions {
  life: PageLife;
  settings: Emotion2Settings;
  dispatch: Dispatch<Emotion2FormAction>;
  setError: (message: string) => void;
  // a catalogue load closes the open sample first
  closePreview: () => void;
}

const readKeys = () => loadGeminiKeys().catch((): string[] => []);

// The Voices API side of the voice library: the loaded pages of the
// catalogue, by project, language and search, and the creation of a voice
// by description. Every load, project or language change and creation
// takes a new request number; an answer to an older one is dropped.
export function useVoiceCatalogue({ life, settings, dispatch, setError, closePreview }: CatalogueOptions) {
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
  // the number of the latest load, project or language change, or creation
  const request = useRef(0);

  useEffect(() => {
    const page = life();
    void readKeys().then((list) => {
      if (page.aborted) return;
      setKeys(list);
      setKeysRead(true);
    });
  }, [life]);

  const chooseVoice = useCallback(
    (id: string, projectIndex?: number) => dispatch({ type: 'voiceChosen', id, projectIndex }),
    [dispatch],
  );

  const loadCatalogueVoices = useCallback(
    async (search: string, languageCode: string, projectIndex: number, pageToken: string) => {
      const number = ++request.current;
      const page = life();
      const current = () => number === request.current && !page.aborted;
      closePreview();
      setLastSearch(search);
      setLoading(true);
      setError('');
      try {
        const key = (await readKeys())[projectIndex];
        if (!current()) return;
        if (!key) throw new Error('Configure uma chave Gemini e selecione seu projeto para consultar as vozes.');
        const listed = await listGeminiVoices(key, search, pageToken, languageCode);
        if (!current()) return;
        setVoices((loaded) => (pageToken ? mergeVoicesById(loaded, listed.voices) : listed.voices));
        setNextPage(
          listed.next_page_token
            ? { pageToken: listed.next_page_token, search, language: languageCode, projectIndex }
            : null,
        );
      } catch (caught) {
        if (current()) setError(errorText(caught, 'Não foi possível carregar as vozes.'));
      } finally {
        if (current()) setLoading(false);
      }
    },
    [life, closePreview, setError],
  );

  const busy = loading || creating;

  // Opening the panel loads the first page only while none is loaded; the
  // page calls it once the stored keys are read (`keysRead`).
  const loadOnOpen = useCallback(() => {
    if (voices.length > 0 || busy) return;
    const project = settings.voiceProjectIndex;
    if (!keys[project]) setError('Configure uma chave Gemini para consultar o catálogo de vozes.');
    else void loadCatalogueVoices(searchField.trim(), language, project, '');
  }, [voices.length, busy, keys, searchField, language, loadCatalogueVoices, settings.voiceProjectIndex, setError]);

  const changeProject = useCallback(
    (projectIndex: number) => {
      request.current += 1;
      dispatch({ type: 'projectChosen', projectIndex });
      setVoices([]);
      setNextPage(null);
      if (keys[projectIndex]) void loadCatalogueVoices(searchField.trim(), language, projectIndex, '');
      else setError('Configure uma chave Gemini para consultar as vozes deste projeto.');
    },
    [keys, searchField, language, loadCatalogueVoices, dispatch, setError],
  );

  const changeLanguage = useCallback(
    (languageCode: string) => {
      request.current += 1;
      setLanguage(languageCode);
      setSearchField('');
      setVoices([]);
      setNextPage(null);
      const project = settings.voiceProjectIndex;
      if (keys[project]) void loadCatalogueVoices('', languageCode, project, '');
      else setError('Configure uma chave Gemini para consultar o catálogo.');
    },
    [keys, loadCatalogueVoices, settings.voiceProjectIndex, setError],
  );

  const search = () => void loadCatalogueVoices(searchField.trim(), language, settings.voiceProjectIndex, '');
  const showMore = () => {
    if (nextPage)
      void loadCatalogueVoices(nextPage.search, nextPage.language, nextPage.projectIndex, nextPage.pageToken);
  };
  const refreshKeys = () => {
    const page = life();
    void readKeys().then((list) => {
      if (!page.aborted) setKeys(list);
    });
  };

  const createAndUseVoice = async () => {
    if (name.trim() === '' || description.trim() === '') {
      setError('Dê um nome e descreva a identidade vocal antes de criar a voz.');
      return;
    }
    const { voiceProjectIndex: project, model } = settings;
    const page = life();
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
      if (page.aborted) return;
      chooseVoice(voice.id, project);
      setVoices((loaded) => mergeVoicesById([voice], loaded));
      setCreatedSample(createdVoiceSampleUrl(voice));
      setName('');
      setDescription('');
    } catch (caught) {
      if (!page.aborted) setError(errorText(caught, 'Não foi possível criar a voz.'));
    } finally {
      if (!page.aborted) setCreating(false);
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
    chooseVoice,
    loadOnOpen,
    changeProject,
    changeLanguage,
    search,
    showMore,
    refreshKeys,
    createAndUseVoice,
  };
}
