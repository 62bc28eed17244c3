// Script files of the batch page: which files are taken, how a file becomes
// text, and the size shown for it.

import { countWords } from '../gemini/text/tagAnnotation';

export interface ScriptFile {
  name: string;
  size: number;
  content: string;
  originalFile: File;
}

export const SCRIPT_FILE_ACCEPT = '.txt,.docx,.doc';
const ACCEPTED_EXTENSIONS = ['txt', 'docx', 'doc'];
// offered by the chooser, but there is no reader for them
export const UNREADABLE_EXTENSIONS = ['docx', 'doc'];

export const UNSUPPORTED_FORMAT_MESSAGE = 'Formato não suportado';
const READ_FAILED_MESSAGE = 'Erro ao ler arquivo';

export function fileExtension(name: string): string {
  const at = name.lastIndexOf('.');
  return at < 0 ? '' : name.slice(at + 1).toLowerCase();
}

export const isAcceptedScriptFile = (file: { name: string }) => ACCEPTED_EXTENSIONS.includes(fileExtension(file.name));

// UTF-8 (with or without its byte-order mark). A text that is not valid
// UTF-8 was most likely saved as ANSI by an older Windows editor: read as
// Windows-1252, so its accented letters survive instead of turning into
// replacement marks. UTF-16 is known by its byte-order mark.
export function decodeScriptText(bytes: Uint8Array): string {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes);
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}

export async function readScriptFile(file: File): Promise<string> {
  if (fileExtension(file.name) !== 'txt') throw new Error(UNSUPPORTED_FORMAT_MESSAGE);
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    throw new Error(READ_FAILED_MESSAGE);
  }
  return decodeScriptText(bytes);
}

export interface ReadScripts {
  scripts: ScriptFile[];
  // names of offered files the page cannot read (.docx, .doc)
  unreadable: string[];
}

// The accepted files, read one after another in their order; a file that
// cannot be read is left out and logged.
export async function readScriptFiles(files: Iterable<File>): Promise<ReadScripts> {
  const read: ReadScripts = { scripts: [], unreadable: [] };
  for (const file of files) {
    if (!isAcceptedScriptFile(file)) continue;
    try {
      read.scripts.push({ name: file.name, size: file.size, content: await readScriptFile(file), originalFile: file });
    } catch (error) {
      console.error(`Roteiro ignorado: ${file.name}`, error);
      if (UNREADABLE_EXTENSIONS.includes(fileExtension(file.name))) read.unreadable.push(file.name);
    }
  }
  return read;
}

const UNITS = ['Bytes', 'KB', 'MB', 'GB'];

// 1,536 → "1.5 KB"; two decimals at most, without trailing zeros.
export function formatFileSize(bytes: number): string {
  if (!(bytes > 0)) return '0 Bytes';
  let unit = 0;
  while (unit < UNITS.length - 1 && bytes >= 1024 ** (unit + 1)) unit += 1;
  return `${Number((bytes / 1024 ** unit).toFixed(2))} ${UNITS[unit]}`;
}

// Counted once per script: a script of megabytes is not walked on every render.
const wordCounts = new WeakMap<ScriptFile, number>();
export function scriptWordCount(script: ScriptFile): number {
  let count = wordCounts.get(script);
  if (count === undefined) {
    count = countWords(script.content);
    wordCounts.set(script, count);
  }
  return count;
}
