// The bracketed runs of a script, as the highlighted text boxes show them:
// any "[...]" on one line, whether the speech model knows the tag or not.

import { countMatches, splitByTags, type TaggedTextPart } from '../gemini/text/tagPatterns';

const bracketRun = () => /\[[^\]\n\r]+\]/g;

export const splitTaggedText = (text: string): TaggedTextPart[] => splitByTags(text, bracketRun());

export const countBracketedRuns = (text: string): number => countMatches(text, bracketRun());
