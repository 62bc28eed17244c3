// The page's language list: the built-in one until the engine has reported
// its own, then the merge. The target language and the voice-design
// language are re-resolved against the merged list.

import { useCallback, useMemo, useRef, useState } from 'react';

import type { LocalPreferences } from '../lib/appPreferences';
import type { BackendClient } from '../lib/backendClient';
import { readReplyJson } from '../lib/backendReplies';
import {
  builtInLanguages,
  defaultLanguageForBrowser,
  mergeBackendLanguages,
  resolveLanguageValue,
  searchLanguageOptions,
  sortLanguageOptions,
  type LanguageOption,
} from './languages';

interface LanguagesInput {
  client: BackendClient;
  synthesisLang: string;
  updatePreferences: (change: Partial<LocalPreferences>) => void;
}

export function useLanguages({ client, synthesisLang, updatePreferences }: LanguagesInput) {
  const [languages, setLanguages] = useState<readonly LanguageOption[]>(builtInLanguages);
  const [designLanguage, setDesignLanguage] = useState(() => defaultLanguageForBrowser());
  const [designSearch, setDesignSearch] = useState('');
  const count = useRef(languages.length);
  count.current = languages.length;
  const current = useRef(synthesisLang);
  current.current = synthesisLang;
  const loading = useRef(false);

  // Called while the backend is online; a list that gained nothing beyond
  // the built-in entries is asked for again next time.
  const loadIfNeeded = useCallback(async () => {
    if (loading.current || count.current > builtInLanguages.length) return;
    loading.current = true;
    try {
      const response = await client.fetch('/zuduvozoz/languages');
      if (!response.ok) return;
      const merged = mergeBackendLanguages(await readReplyJson(response));
      count.current = merged.length;
      setLanguages(merged);
      const resolved = resolveLanguageValue(current.current, merged);
      if (resolved !== current.current) updatePreferences({ synthesisLang: resolved });
      setDesignLanguage((language) => resolveLanguageValue(language, merged));
    } catch (error) {
      console.error('[Morvane] Falha ao carregar lista completa de idiomas IA tts Local:', error);
    } finally {
      loading.current = false;
    }
  }, [client, updatePreferences]);

  // The voice-design mode picks from the real languages only.
  const design = useMemo(() => {
    const options = sortLanguageOptions(languages.filter((option) => option.value !== ''));
    return {
      language: designLanguage,
      search: designSearch,
      options,
      option: languages.find((option) => option.value === designLanguage) ?? null,
      matches: searchLanguageOptions(options, designSearch),
      setLanguage: setDesignLanguage,
      setSearch: setDesignSearch,
    };
  }, [languages, designLanguage, designSearch]);

  return { languages, loadIfNeeded, design };
}
