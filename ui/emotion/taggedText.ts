// The bracketed runs of a script, as the highlighted text boxes show them:
// any "[...]" on one line, whether the speech model knows the tag or not.

export interface TaggedTextPart {
  text: string;
  isTag: boolean;
}

const bracketRun = () => /\[[^\]\n\r]+\]/g;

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

export const splitTaggedText = (text: string): TaggedTextPart[] => splitByTags(text, bracketRun());

export function countBracketedRuns(text: string): number {
  return text.match(bracketRun())?.length ?? 0;
}
