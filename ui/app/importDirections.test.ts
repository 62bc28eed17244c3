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

function importGraph(sources: string[]): [string, string][] {
  const files = new Set(sources);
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

// --- where modules sit ---
// A module of lib/ is there for several rooms. The rooms that use it are the top folders whose modules import it,
// directly or through other modules of lib/; tests, the tests' helpers and lib/ itself do not count, and the rooms
// of a page count as their page, at whose root what they share sits. A module that one room alone uses belongs in
// that room.
function singleRoomLibModules(files: string[], edges: [string, string][]): string[] {
  const importers = new Map<string, string[]>();
  for (const [from, to] of edges) if (!isTest(from)) importers.set(to, [...(importers.get(to) ?? []), from]);
  const roomsUsing = (module: string) => {
    const rooms = new Set<string>();
    const seen = new Set([module]);
    for (const reached = [module]; reached.length > 0;) {
      for (const importer of importers.get(reached.pop()!) ?? []) {
        const { folder } = place(importer);
        if (folder !== 'lib' && folder !== TEST_SUPPORT) rooms.add(folder);
        else if (folder === 'lib' && !seen.has(importer)) {
          seen.add(importer);
          reached.push(importer);
        }
      }
    }
    return [...rooms];
  };
  return files
    .filter((file) => place(file).folder === 'lib' && !isTest(file))
    .map((file) => [file, roomsUsing(file)] as const)
    .filter(([, rooms]) => rooms.length < 2)
    .map(([file, rooms]) => `${file} is used by ${rooms.length ? `${rooms[0]}/ alone` : 'no room'}`);
}

// Modules side by side: the .ts and .tsx files of one folder that are not tests (a subfolder's files count in
// the subfolder). A folder past the limit splits into rooms by concept.
const MAX_MODULES = 30;

function crowdedFolders(files: string[]): string[] {
  const counts = new Map<string, number>();
  for (const file of files.filter((each) => !isTest(each))) {
    const folder = path.posix.dirname(file);
    counts.set(folder, (counts.get(folder) ?? 0) + 1);
  }
  return [...counts]
    .filter(([, count]) => count > MAX_MODULES)
    .map(([folder, count]) => `${folder}/ holds ${count} modules, more than ${MAX_MODULES}`);
}

const numbered = (folder: string, count: number, ending = '.ts') =>
  Array.from({ length: count }, (_, n) => `${folder}/module${n}${ending}`);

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
    const graph = importGraph(sourceFiles());
    expect(graph.length).toBeGreaterThan(500);
    expect(faults(graph)).toEqual([]);
  });
});

describe('the places of modules', () => {
  test.each([
    { why: 'a module one room imports', edges: [['app/a.ts', 'lib/x.ts']], used: 'app/ alone' },
    { why: 'a module no room imports', edges: [['lib/x.test.ts', 'lib/x.ts']], used: 'no room' },
    {
      why: 'a module only its test and another room’s test import',
      edges: [
        ['app/a.ts', 'lib/x.ts'],
        ['models/m.test.ts', 'lib/x.ts'],
      ],
      used: 'app/ alone',
    },
    {
      why: 'a module the rooms of one page import',
      edges: [
        ['local/cloning/a.ts', 'lib/x.ts'],
        ['local/design/b.ts', 'lib/x.ts'],
        ['local/c.ts', 'lib/x.ts'],
      ],
      used: 'local/ alone',
    },
    {
      why: 'a module one room imports through lib/, and the tests’ helpers',
      edges: [
        ['lib/y.ts', 'lib/x.ts'],
        ['lib/x.ts', 'lib/y.ts'],
        ['batch/b.ts', 'lib/y.ts'],
        ['testing/t.ts', 'lib/x.ts'],
      ],
      used: 'batch/ alone',
    },
  ] as { why: string; edges: [string, string][]; used: string }[])(
    'a lib/ module is out of place: $why',
    ({ edges, used }) => {
      const files = [...new Set(edges.flat())];
      expect(singleRoomLibModules(files, edges)).toContain(`lib/x.ts is used by ${used}`);
    },
  );

  test('a lib/ module that two rooms use, one of them through lib/, stays', () => {
    const edges: [string, string][] = [
      ['lib/y.ts', 'lib/x.ts'],
      ['app/a.ts', 'lib/y.ts'],
      ['gemini/g.ts', 'lib/y.ts'],
    ];
    expect(singleRoomLibModules(['lib/x.ts', 'lib/y.ts', 'app/a.ts', 'gemini/g.ts'], edges)).toEqual([]);
  });

  test.each([
    {
      folders: '31 modules in one folder are too many',
      files: numbered('batch', 31),
      crowded: ['batch/ holds 31 modules, more than 30'],
    },
    { folders: '30 modules in one folder are not', files: numbered('local/cloning', 30, '.tsx'), crowded: [] },
    {
      folders: '30 modules and 5 tests in one folder are not',
      files: [...numbered('emotion', 30), ...numbered('emotion', 5, '.test.ts')],
      crowded: [],
    },
    {
      folders: '20 modules in a folder and 20 in its subfolder are not',
      files: [...numbered('gemini', 20), ...numbered('gemini/text', 20)],
      crowded: [],
    },
  ])('the folder limit: $folders', ({ files, crowded }) => {
    expect(crowdedFolders(files)).toEqual(crowded);
  });

  test('every module of lib/ serves several rooms, and no folder is crowded', () => {
    const files = sourceFiles();
    expect(singleRoomLibModules(files, importGraph(files))).toEqual([]);
    expect(crowdedFolders(files)).toEqual([]);
  });
});
