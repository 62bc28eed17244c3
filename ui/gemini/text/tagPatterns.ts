// Tags found in a text by a pattern of their names: the pattern's group of
// names, the count of its matches, and the text cut at them.

export interface TaggedTextPart {
  text: string;
  isTag: boolean;
}

const escapeForPattern = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// A group that matches any of the names exactly as written.
export const anyOf = (names: readonly string[]) => `(?:${names.map(escapeForPattern).join('|')})`;

// The matches of a global pattern over the whole text, whatever the
// pattern's last search left behind.
export function countMatches(text: string, tags: RegExp): number {
  let count = 0;
  for (tags.lastIndex = 0; tags.exec(text) !== null;) count += 1;
  return count;
}

// The text between the matches of a global pattern and the matches
// themselves, in order; joined they give the text back.
export function splitByTags(text: string, tags: RegExp): TaggedTextPart[] {
  const parts: TaggedTextPart[] = [];
  let last = 0;
  for (const match of text.matchAll(tags)) {
    if (match.index > last) parts.push({ text: text.slice(last, match.index), isTag: false });
    parts.push({ text: match[0], isTag: true });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push({ text: text.slice(last), isTag: false });
  return parts;
}
