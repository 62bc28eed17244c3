import { afterEach, describe, expect, test, vi } from 'vitest';

import {
  decodeScriptText,
  fileExtension,
  formatFileSize,
  readScriptFile,
  readScriptFiles,
  scriptWordCount,
} from './scriptFiles';

afterEach(() => vi.restoreAllMocks());

const file = (name: string, content: BlobPart = 'um dois') => new File([content], name);

test.each([
  ['roteiro.txt', 'txt'],
  ['A.TXT', 'txt'],
  ['capitulo.final.Docx', 'docx'],
  ['sem-extensao', ''],
  ['.txt', 'txt'],
  ['ponto.', ''],
])('the extension of %j is %j', (name, extension) => {
  expect(fileExtension(name)).toBe(extension);
});

test.each([
  [0, '0 Bytes'],
  [1, '1 Bytes'],
  [500, '500 Bytes'],
  [1023, '1023 Bytes'],
  [1024, '1 KB'],
  [1536, '1.5 KB'],
  [2500, '2.44 KB'],
  [1_048_576, '1 MB'],
  [5 * 1_048_576 + 123_456, '5.12 MB'],
  [1024 ** 3, '1 GB'],
  [3 * 1024 ** 4, '3072 GB'],
])('%d bytes show as %j', (bytes, shown) => {
  expect(formatFileSize(bytes)).toBe(shown);
});

describe('decodeScriptText', () => {
  const utf8 = new TextEncoder().encode('Ação é coração');
  test.each([
    { case: 'UTF-8', bytes: utf8, text: 'Ação é coração' },
    { case: 'UTF-8 with its mark', bytes: new Uint8Array([0xef, 0xbb, 0xbf, ...utf8]), text: 'Ação é coração' },
    // as an older Windows editor saves it (Node reads 0x80-0x9f as Latin-1,
    // the webviews as Windows-1252: the Chromium test checks those)
    {
      case: 'Windows-1252',
      bytes: new Uint8Array([0x41, 0xe7, 0xe3, 0x6f, 0x20, 0xe9, 0x20, 0x63, 0x6f, 0x72, 0x61, 0xe7, 0xe3, 0x6f]),
      text: 'Ação é coração',
    },
    { case: 'UTF-16 LE', bytes: new Uint8Array([0xff, 0xfe, 0xe7, 0x00, 0x3d, 0xd8, 0x00, 0xde]), text: 'ç😀' },
    { case: 'UTF-16 BE', bytes: new Uint8Array([0xfe, 0xff, 0x00, 0xe7, 0x00, 0x61]), text: 'ça' },
    { case: 'empty', bytes: new Uint8Array(), text: '' },
  ])('$case', ({ bytes, text }) => {
    expect(decodeScriptText(bytes)).toBe(text);
  });
});

describe('readScriptFile', () => {
  test('a .txt file in any letter case is read whole', async () => {
    expect(await readScriptFile(file('A.TXT', 'linha 1\nlinha 2'))).toBe('linha 1\nlinha 2');
  });

  test.each(['capitulo.docx', 'antigo.doc', 'notas.pdf', 'sem-extensao'])(
    '%s fails with "Formato não suportado"',
    async (name) => {
      await expect(readScriptFile(file(name))).rejects.toThrow(new Error('Formato não suportado'));
    },
  );

  test('a read error fails with "Erro ao ler arquivo"', async () => {
    const broken = file('quebrado.txt');
    vi.spyOn(broken, 'arrayBuffer').mockRejectedValue(new DOMException('gone', 'NotReadableError'));
    await expect(readScriptFile(broken)).rejects.toThrow(new Error('Erro ao ler arquivo'));
  });
});

describe('readScriptFiles', () => {
  test('keeps the accepted files in order; others are never read; unreadable ones are logged and named', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const pdf = file('b.pdf');
    const pdfRead = vi.spyOn(pdf, 'arrayBuffer');
    const broken = file('d.txt');
    vi.spyOn(broken, 'arrayBuffer').mockRejectedValue(new Error('gone'));
    const read = await readScriptFiles([
      file('a.TXT', 'primeiro'),
      pdf,
      file('capitulo.docx'),
      broken,
      file('c.txt', 'terceiro'),
      file('antigo.doc'),
    ]);
    expect(read.scripts.map(({ name, content }) => [name, content])).toEqual([
      ['a.TXT', 'primeiro'],
      ['c.txt', 'terceiro'],
    ]);
    expect(read.unreadable).toEqual(['capitulo.docx', 'antigo.doc']);
    expect(pdfRead).not.toHaveBeenCalled();
    expect(logged.mock.calls.map((call) => call[0])).toEqual([
      'Roteiro ignorado: capitulo.docx',
      'Roteiro ignorado: d.txt',
      'Roteiro ignorado: antigo.doc',
    ]);
  });

  test('an empty file is a script of 0 bytes and 0 words, kept with its file object', async () => {
    const empty = file('vazio.txt', '');
    const [script] = (await readScriptFiles([empty])).scripts;
    expect(script).toEqual({ name: 'vazio.txt', size: 0, content: '', originalFile: empty });
    expect(formatFileSize(script.size)).toBe('0 Bytes');
    expect(scriptWordCount(script)).toBe(0);
  });

  test('the same file twice gives two scripts', async () => {
    const twice = file('a.txt');
    expect((await readScriptFiles([twice, twice])).scripts).toHaveLength(2);
  });
});

test.each([
  ['duas palavras\n', 2],
  ['  \t\n ', 0],
  ['um\u00a0dois\u3000três', 3],
  ['palavra', 1],
])('the word count of %j is %d', (content, count) => {
  expect(scriptWordCount({ name: 'a.txt', size: 0, content, originalFile: file('a.txt') })).toBe(count);
});
