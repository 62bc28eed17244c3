// The languages the local engine can be told to speak ("Idioma alvo"): a
// built-in list, merged with the one the engine reports, labelled in
// Portuguese and ordered with the common languages first.

import { asObject } from '../lib/jsonValues';

export interface LanguageOption {
  // what is sent as `lang`; the empty text is automatic
  value: string;
  label: string;
  // the English name and the code, for real languages
  name?: string;
  code?: string;
}

// English name and code, in rank order; the first 20 are the common ones.
const BUILT_IN_PAIRS: readonly (readonly [string, string])[] = [
  ['portuguese', 'pt'],
  ['english', 'en'],
  ['spanish', 'es'],
  ['french', 'fr'],
  ['german', 'de'],
  ['italian', 'it'],
  ['chinese', 'zh'],
  ['japanese', 'ja'],
  ['korean', 'ko'],
  ['russian', 'ru'],
  ['standard arabic', 'arb'],
  ['hindi', 'hi'],
  ['turkish', 'tr'],
  ['polish', 'pl'],
  ['dutch', 'nl'],
  ['indonesian', 'id'],
  ['vietnamese', 'vi'],
  ['thai', 'th'],
  ['ukrainian', 'uk'],
  ['malay', 'ms'],
  ['bengali', 'bn'],
  ['urdu', 'ur'],
  ['persian', 'fa'],
  ['panjabi', 'pa'],
  ['tamil', 'ta'],
  ['telugu', 'te'],
  ['marathi', 'mr'],
  ['gujarati', 'gu'],
  ['kannada', 'kn'],
  ['malayalam', 'ml'],
  ['nepali', 'ne'],
  ['sinhala', 'si'],
  ['assamese', 'as'],
  ['odia', 'or'],
  ['burmese', 'my'],
  ['khmer', 'km'],
  ['lao', 'lo'],
  ['mongolian', 'mn'],
  ['tibetan', 'bo'],
  ['kazakh', 'kk'],
  ['uzbek', 'uz'],
  ['kirghiz', 'ky'],
  ['tajik', 'tg'],
  ['turkmen', 'tk'],
  ['azerbaijani', 'az'],
  ['armenian', 'hy'],
  ['georgian', 'ka'],
  ['hebrew', 'he'],
  ['amharic', 'am'],
  ['somali', 'so'],
  ['swahili', 'sw'],
  ['hausa', 'ha'],
  ['igbo', 'ig'],
  ['yoruba', 'yo'],
  ['oromo', 'om'],
  ['zulu', 'zu'],
  ['xhosa', 'xh'],
  ['afrikaans', 'af'],
  ['shona', 'sn'],
  ['kinyarwanda', 'rw'],
  ['chichewa', 'ny'],
  ['tigrinya', 'ti'],
  ['finnish', 'fi'],
  ['swedish', 'sv'],
  ['danish', 'da'],
  ['norwegian', 'no'],
  ['icelandic', 'is'],
  ['irish', 'ga'],
  ['welsh', 'cy'],
  ['romanian', 'ro'],
  ['bulgarian', 'bg'],
  ['serbian', 'sr'],
  ['croatian', 'hr'],
  ['bosnian', 'bs'],
  ['slovenian', 'sl'],
  ['slovak', 'sk'],
  ['czech', 'cs'],
  ['hungarian', 'hu'],
  ['greek', 'el'],
  ['albanian', 'sq'],
  ['macedonian', 'mk'],
  ['belarusian', 'be'],
  ['lithuanian', 'lt'],
  ['latvian', 'lv'],
  ['estonian', 'et'],
  ['catalan', 'ca'],
  ['basque', 'eu'],
  ['galician', 'gl'],
  ['filipino', 'fil'],
  ['cebuano', 'ceb'],
  ['javanese', 'jv'],
  ['maori', 'mi'],
  ['hawaiian', 'haw'],
  ['cantonese', 'yue'],
  ['central kurdish', 'ckb'],
  ['northern kurdish', 'kmr'],
  ['egyptian arabic', 'arz'],
  ['moroccan arabic', 'ary'],
  ['levantine arabic', 'apc'],
  ['gulf arabic', 'afb'],
  ['pushto', 'ps'],
  ['sardinian', 'sc'],
  ['sicilian', 'scn'],
  ['neapolitan', 'nap'],
  ['occitan', 'oc'],
  ['breton', 'br'],
  ['cornish', 'kw'],
  ['manx', 'gv'],
  ['esperanto', 'eo'],
  ['romansh', 'rm'],
  ['sanskrit', 'sa'],
];

const PRIORITY_COUNT = 20;

// Keyed by the normalised English name; a few serve only names that the
// engine reports.
const PORTUGUESE_LABELS: Readonly<Record<string, string>> = {
  portuguese: 'Português',
  english: 'Inglês',
  spanish: 'Espanhol',
  french: 'Francês',
  german: 'Alemão',
  italian: 'Italiano',
  chinese: 'Chinês',
  japanese: 'Japonês',
  korean: 'Coreano',
  russian: 'Russo',
  arabic: 'Árabe',
  hindi: 'Hindi',
  turkish: 'Turco',
  polish: 'Polonês',
  dutch: 'Holandês',
  indonesian: 'Indonésio',
  vietnamese: 'Vietnamita',
  thai: 'Tailandês',
  ukrainian: 'Ucraniano',
  malay: 'Malaio',
  afrikaans: 'Africâner',
  albanian: 'Albanês',
  amharic: 'Amárico',
  armenian: 'Armênio',
  assamese: 'Assamês',
  azerbaijani: 'Azerbaijano',
  bashkir: 'Bashkir',
  basque: 'Basco',
  belarusian: 'Bielorrusso',
  bengali: 'Bengali',
  bosnian: 'Bósnio',
  breton: 'Bretão',
  bulgarian: 'Búlgaro',
  burmese: 'Birmanês',
  cantonese: 'Cantonês',
  catalan: 'Catalão',
  cebuano: 'Cebuano',
  croatian: 'Croata',
  czech: 'Tcheco',
  danish: 'Dinamarquês',
  estonian: 'Estoniano',
  filipino: 'Filipino',
  finnish: 'Finlandês',
  galician: 'Galego',
  georgian: 'Georgiano',
  greek: 'Grego',
  guarani: 'Guarani',
  gujarati: 'Gujarati',
  haitian: 'Haitiano',
  hebrew: 'Hebraico',
  hungarian: 'Húngaro',
  icelandic: 'Islandês',
  irish: 'Irlandês',
  javanese: 'Javanês',
  kannada: 'Canarês',
  kazakh: 'Cazaque',
  khmer: 'Khmer',
  lao: 'Lao',
  latvian: 'Letão',
  lithuanian: 'Lituano',
  macedonian: 'Macedônio',
  malayalam: 'Malaiala',
  maltese: 'Maltês',
  marathi: 'Marathi',
  mongolian: 'Mongol',
  nepali: 'Nepali',
  norwegian: 'Norueguês',
  pashto: 'Pachto',
  persian: 'Persa',
  romanian: 'Romeno',
  serbian: 'Sérvio',
  slovak: 'Eslovaco',
  slovenian: 'Esloveno',
  swahili: 'Suaíli',
  swedish: 'Sueco',
  tamil: 'Tâmil',
  telugu: 'Telugu',
  urdu: 'Urdu',
  uzbek: 'Uzbeque',
  welsh: 'Galês',
  yiddish: 'Iídiche',
  yoruba: 'Iorubá',
};

export function normalizeLanguageKey(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .trim();
}

let displayNames: Intl.DisplayNames | null | undefined;

function portugueseDisplayNames(): Intl.DisplayNames | null {
  if (displayNames === undefined) {
    try {
      displayNames = new Intl.DisplayNames(['pt-BR'], { type: 'language' });
    } catch {
      displayNames = null;
    }
  }
  return displayNames;
}

// The platform's Brazilian Portuguese name of a language code or name, or
// the empty text when it has none of its own.
export function languageDisplayName(codeOrName: string): string {
  const text = codeOrName.trim().toLowerCase();
  if (text === '') return '';
  try {
    const name = portugueseDisplayNames()?.of(text);
    return name && name.toLowerCase() !== text ? name : '';
  } catch {
    return '';
  }
}

export function capitalizeWords(text: string): string {
  return text
    .split(/\s+/)
    .filter((piece) => piece !== '')
    .map((piece) => {
      const [first = '', ...rest] = piece;
      return first.toLocaleUpperCase('pt-BR') + rest.join('');
    })
    .join(' ');
}

interface LabelSource {
  name?: string;
  value?: string;
  code?: string;
  label?: string;
}

export function formatLanguageLabel({ name = '', value = '', code = '', label = '' }: LabelSource): string {
  const text = (name.trim() === '' ? value : name).trim();
  const trimmedCode = code.trim();
  const base =
    PORTUGUESE_LABELS[normalizeLanguageKey(text)] ||
    languageDisplayName(trimmedCode) ||
    languageDisplayName(text) ||
    text ||
    label.replace(/\([^)]*\)/g, '').trim();
  const words = capitalizeWords(base);
  return trimmedCode === '' ? words : `${words} (${trimmedCode})`;
}

const optionKey = (option: LanguageOption) => normalizeLanguageKey(option.name || option.value);

export function isLanguageVariant(option: LanguageOption): boolean {
  const key = normalizeLanguageKey(option.name || option.value || option.label);
  return ['(', ' arabic', ' fulfulde', ' quechua', ' malagasy'].some((mark) => key.includes(mark));
}

const builtInRank = new Map(BUILT_IN_PAIRS.map(([name], position) => [name, position]));

function rankIn(key: string, limit: number): number {
  const rank = builtInRank.get(key);
  return rank !== undefined && rank < limit ? rank : Number.POSITIVE_INFINITY;
}

// Ranks that stand outside a list are equal, so a rule only separates
// entries when one of them is in its list.
function compareRanks(a: number, b: number): number {
  return a === b ? 0 : a < b ? -1 : 1;
}

export function sortLanguageOptions(options: readonly LanguageOption[]): LanguageOption[] {
  return [...options].sort((a, b) => {
    const keyA = optionKey(a);
    const keyB = optionKey(b);
    return (
      compareRanks(rankIn(keyA, PRIORITY_COUNT), rankIn(keyB, PRIORITY_COUNT)) ||
      compareRanks(rankIn(keyA, BUILT_IN_PAIRS.length), rankIn(keyB, BUILT_IN_PAIRS.length)) ||
      Number(isLanguageVariant(a)) - Number(isLanguageVariant(b)) ||
      a.label.localeCompare(b.label, 'pt-BR')
    );
  });
}

const builtInOptions: readonly LanguageOption[] = BUILT_IN_PAIRS.map(([name, code]) => ({
  value: name,
  name,
  code,
  label: formatLanguageLabel({ name, value: name, code }),
}));

export const builtInLanguages: readonly LanguageOption[] = [{ value: '', label: 'Auto (nenhum)' }, ...builtInOptions];

// A field counts when it is there and not null; objects are no text.
function presentText(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  return typeof value === 'object' ? '' : String(value);
}

function readBackendLanguage(entry: unknown): LanguageOption | null {
  const object = asObject(entry);
  if (!object) return null;
  const value = (presentText(object.value) ?? presentText(object.name) ?? '').trim();
  if (value === '') return null;
  const name = (presentText(object.name) ?? value).trim();
  const code = (presentText(object.code) ?? '').trim();
  const label = formatLanguageLabel({ name, value, code, label: presentText(object.label) ?? '' });
  return { value, name, code, label };
}

// The body of GET /zuduvozoz/languages over the built-in list: the engine's
// entry wins over a built-in one with the same normalised value.
export function mergeBackendLanguages(body: unknown): LanguageOption[] {
  const merged = new Map<string, LanguageOption>();
  for (const option of builtInOptions) merged.set(normalizeLanguageKey(option.value), option);
  const reported = asObject(body)?.languages;
  if (Array.isArray(reported)) {
    for (const entry of reported) {
      const option = readBackendLanguage(entry);
      if (option) merged.set(normalizeLanguageKey(option.value), option);
    }
  }
  return [{ value: '', label: 'Auto (none)' }, ...sortLanguageOptions([...merged.values()])];
}

const SEARCH_PREVIEW_COUNT = 24;

export function searchLanguageOptions(options: readonly LanguageOption[], query: string): LanguageOption[] {
  const wanted = normalizeLanguageKey(query);
  if (wanted === '') return options.slice(0, SEARCH_PREVIEW_COUNT);
  return options.filter((option) =>
    normalizeLanguageKey([option.label, option.name ?? '', option.code ?? '', option.value].join(' ')).includes(wanted),
  );
}

const BROWSER_LANGUAGES: readonly (readonly [string, string])[] = [
  ['pt', 'portuguese'],
  ['en', 'english'],
  ['es', 'spanish'],
  ['fr', 'french'],
  ['de', 'german'],
  ['it', 'italian'],
  ['ja', 'japanese'],
  ['ko', 'korean'],
  ['zh', 'chinese'],
];

export function defaultLanguageForBrowser(tag: string | undefined = browserLanguage()): string {
  const lower = (tag ?? '').toLowerCase();
  return BROWSER_LANGUAGES.find(([prefix]) => lower.startsWith(prefix))?.[1] ?? 'portuguese';
}

function browserLanguage(): string | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.language;
}

function findByValueNameOrCode(options: readonly LanguageOption[], wanted: string): LanguageOption | undefined {
  return options.find((option) =>
    [option.value, option.name, option.code].some((field) => field !== undefined && field.toLowerCase() === wanted),
  );
}

// A stored or typed value as one of the list's values: itself, else the
// browser's language, else unchanged.
export function resolveLanguageValue(current: string, options: readonly LanguageOption[], browserTag?: string): string {
  const found =
    findByValueNameOrCode(options, current.trim().toLowerCase()) ??
    findByValueNameOrCode(options, defaultLanguageForBrowser(browserTag ?? browserLanguage()));
  return found ? found.value : current;
}
