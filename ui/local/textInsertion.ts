// Inserting a text (a tag, a pasted text) into the text box's text.

export interface TextSelection {
  start: number | null | undefined;
  end: number | null | undefined;
}

export interface Insertion {
  text: string;
  // where the caret goes: right after the inserted text
  caret: number;
}

// With a selection, the inserted text replaces it; without a text box, it
// goes on a line of its own at the end.
export function insertIntoText(text: string, inserted: string, selection: TextSelection | null): Insertion {
  if (!selection) {
    const joined = text === '' ? inserted : `${text}${text.endsWith('\n') ? '' : '\n'}${inserted}`;
    return { text: joined, caret: joined.length };
  }
  const start = selection.start ?? text.length;
  const end = selection.end ?? text.length;
  return { text: text.slice(0, start) + inserted + text.slice(end), caret: start + inserted.length };
}

// The count under the text box, in UTF-16 units: "1.234 caracteres".
export function characterCountText(text: string): string {
  return `${text.length.toLocaleString('pt-BR')} caracteres`;
}
