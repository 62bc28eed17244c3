// @vitest-environment node
// The interface's folders import in one direction: the shell over the pages, the pages over the services
// they use, everything over the shared components and lib; no page reaches into another page, and inside
// a page no room reaches into a sibling room. The tests' helpers (testing/) may import any of them, and only
// tests import the helpers.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseAst } from 'vite';
import { describe, expect, test } from 'vitest';

const ALL = ['lib', 'components', 'audio', 'models', 'gemini', 'local', 'batch', 'emotion'];

// The top folders each folder may import besides itself.
const MAY_IMPORT: Record<string, string[]> = {
  lib: [],
  components: ['lib'],
  audio: ['lib', 'components'],
  models: ['lib', 'components'],
  gemini: ['lib', 'components', 'audio'],
  local: ['lib', 'components', 'audio', 'models'],
  batch: ['lib', 'components', 'audio', 'gemini'],
  emotion: ['lib', 'components', 'audio', 'gemini'],
  app: ALL,
  testing: ALL,
};

const TEST_SUPPORT = 'testing';
const isTest = (file: string) => /\.test\.tsx?$/.test(file);

// The rooms of a page, each with the sibling rooms it may import; the page's own root (what its rooms
// share) imports none of them.
const ROOMS: Record<string, Record<string, string[]>> = {
  local: { cloning: [], design: [], tabs: ['cloning', 'design'] },
  emotion: { first: [], second: [] },
};

type Place = { folder: string; room: string | null };

function place(file: string): Place {
  const [folder, second, ...rest] = file.split('/');
  const room = rest.length && ROOMS[folder]?.[second] ? second : null;
  return { folder, room };
}

function fault(from: string, to: string): string | null {
  const a = place(from);
  const b = place(to);
  if (b.folder === TEST_SUPPORT && a.folder !== TEST_SUPPORT)
    return isTest(from) ? null : `${from} imports ${to}: only tests import ${TEST_SUPPORT}/`;
  if (a.folder !== b.folder) {
    return (MAY_IMPORT[a.folder] ?? []).includes(b.folder)
      ? null
      : `${from} imports ${to}: ${a.folder}/ may not import ${b.folder}/`;
  }
  if (!b.room || a.room === b.room) return null;
  if (a.room && ROOMS[a.folder][a.room].includes(b.room)) return null;
  return `${from} imports ${to}: ${a.room ? `${a.folder}/${a.room}/` : `the root of ${a.folder}/`} may not import ${a.folder}/${b.room}/`;
}

const faults = (edges: [string, string][]) => edges.map(([from, to]) => fault(from, to)).filter(Boolean);

// --- the interface's own import graph ---
const root = fileURLToPath(new URL('..', import.meta.url));
const SOURCE = /\.(ts|tsx)$/;
const EXTENSIONS = ['', '.ts', '.tsx', '/index.ts', '/index.tsx'];
const IMPORTERS = new Set([
  'ImportDeclaration',
  'ExportNamedDeclaration',
  'ExportAllDeclaration',
  'ImportExpression',
  'TSImportType',
]);

function sourceFiles(): string[] {
  return Object.keys(MAY_IMPORT).flatMap((folder) =>
    readdirSync(path.join(root, folder), { recursive: true, encoding: 'utf8' })
      .filter((name) => SOURCE.test(name))
      .map((name) => `${folder}/${name.split(path.sep).join('/')}`),
  );
}

type Node = { type?: string; value?: unknown; [key: string]: unknown };

function specifiers(node: unknown, parent: Node | null, found: string[]): string[] {
  if (!node || typeof node !== 'object') return found;
  const current = node as Node;
  if (current.type === 'Literal' && typeof current.value === 'string' && parent && IMPORTERS.has(parent.type ?? ''))
    found.push(current.value);
  for (const child of Object.values(current)) {
    if (Array.isArray(child)) child.forEach((item) => specifiers(item, current, found));
    else if (child && typeof child === 'object') specifiers(child, current, found);
  }
  return found;
}

function importGraph(): [string, string][] {
  const files = new Set(sourceFiles());
  const resolve = (from: string, specifier: string) => {
    const base = path.posix.join(path.posix.dirname(from), specifier.replace(/\?.*$/, ''));
    return EXTENSIONS.map((ending) => base + ending).find((candidate) => files.has(candidate));
  };
  return [...files].flatMap((file) => {
    const ast = parseAst(readFileSync(path.join(root, file), 'utf8'), { lang: file.endsWith('x') ? 'tsx' : 'ts' });
    return specifiers(ast, null, [])
      .filter((specifier) => specifier.startsWith('.'))
      .map((specifier) => resolve(file, specifier))
      .filter((target): target is string => target !== undefined)
      .map((target): [string, string] => [file, target]);
  });
}

describe('the import directions', () => {
  test.each([
    { edge: ['batch/useBatchRun.ts', 'emotion/historyRecords.ts'], why: 'a page importing another page' },
    { edge: ['emotion/second/useVoiceSamples.ts', 'batch/batchVoices.ts'], why: 'a page room importing another page' },
    { edge: ['lib/localStore.ts', 'local/voices.ts'], why: 'lib importing a page' },
    { edge: ['components/ProgressBar.tsx', 'app/MainPage.tsx'], why: 'a component importing the shell' },
    {
      edge: ['gemini/geminiSpeech.ts', 'testing/geminiStandin.ts'],
      why: 'a product module importing the tests’ helpers',
    },
    { edge: ['app/main.tsx', 'testing/protectedStore.ts'], why: 'the shell importing the tests’ helpers' },
    {
      edge: ['audio/wav/wavMerge.ts', 'gemini/text/textChunking.ts'],
      why: 'the audio codecs importing the Gemini service',
    },
    { edge: ['gemini/geminiSpeech.ts', 'batch/batchConfig.ts'], why: 'the Gemini service importing the batch page' },
    { edge: ['models/useModelProfiles.ts', 'local/voices.ts'], why: 'the models importing the local tabs' },
    {
      edge: ['emotion/first/useEmotionJobs.ts', 'emotion/second/emotion2Settings.ts'],
      why: 'one emotion page importing the other',
    },
    {
      edge: ['emotion/pageNotice.ts', 'emotion/first/Card.tsx'],
      why: 'what both emotion pages share importing one of them',
    },
    {
      edge: ['local/cloning/ClonePanel.tsx', 'local/design/voiceDesign.ts'],
      why: 'the cloning room importing the design room',
    },
    {
      edge: ['local/voices.ts', 'local/tabs/useLocalModes.ts'],
      why: 'what the local tabs share importing the tabs put together',
    },
  ] as { edge: [string, string]; why: string }[])('are broken by $why', ({ edge }) => {
    expect(faults([edge])).toHaveLength(1);
  });

  test.each([
    ['app/MainPage.tsx', 'emotion/first/EmotionTTSPage.tsx'],
    ['batch/useBatchRun.ts', 'gemini/geminiSpeech.ts'],
    ['emotion/second/EmotionTTS2Page.tsx', 'emotion/recordDownload.ts'],
    ['local/tabs/useLocalModes.ts', 'local/cloning/useCloneSaving.ts'],
    ['local/cloning/ClonePanel.tsx', 'local/TextToSpeechPanel.tsx'],
    ['gemini/speech/cloudSpeechPipeline.ts', 'audio/wav/wavMerge.ts'],
    ['lib/keyedQueue.test.ts', 'testing/loopbackBackend.ts'],
    ['testing/speechTestBed.ts', 'gemini/geminiApi.ts'],
  ] as [string, string][])('let %s import %s', (from, to) => {
    expect(faults([[from, to]])).toEqual([]);
  });

  test('are kept by every module of the interface', () => {
    const graph = importGraph();
    expect(graph.length).toBeGreaterThan(500);
    expect(faults(graph)).toEqual([]);
  });
});
