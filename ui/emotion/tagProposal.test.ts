// @vitest-environment node
import { expect, test } from 'vitest';

import { reduceTags, type TagAction, type TaggedScript } from './tagProposal';

const SCRIPT = 'Eu abri a porta.';
const TAGGED = '[sighs] Eu abri a porta.';
const proposed: TaggedScript = { script: SCRIPT, proposal: { sourceText: SCRIPT, text: TAGGED }, applied: null };
const appliedState: TaggedScript = {
  script: TAGGED,
  proposal: null,
  applied: { sourceText: SCRIPT, appliedText: TAGGED },
};

test.each<[string, TaggedScript, TagAction[], TaggedScript]>([
  [
    'a proposal is kept apart from the script',
    { script: SCRIPT, proposal: null, applied: null },
    [{ type: 'tagsProposed', proposal: { sourceText: SCRIPT, text: TAGGED } }],
    proposed,
  ],
  [
    'an edit of the proposal changes the proposal only',
    proposed,
    [{ type: 'proposalEdited', text: 'Outro.' }],
    {
      ...proposed,
      proposal: { sourceText: SCRIPT, text: 'Outro.' },
    },
  ],
  ['an edit with no proposal does nothing', appliedState, [{ type: 'proposalEdited', text: 'Outro.' }], appliedState],
  [
    'a discarded proposal leaves the script',
    proposed,
    [{ type: 'proposalDiscarded' }],
    { ...proposed, proposal: null },
  ],
  [
    'applied: the script takes the proposal, and what an undo needs is kept',
    proposed,
    [{ type: 'tagsApplied' }],
    appliedState,
  ],
  [
    'applied and undone: back to the exact script',
    proposed,
    [{ type: 'tagsApplied' }, { type: 'tagsUndone' }],
    {
      script: SCRIPT,
      proposal: null,
      applied: null,
    },
  ],
  [
    'a proposal for another text of the script is dropped, not applied',
    { ...proposed, script: 'Editado.' },
    [{ type: 'tagsApplied' }],
    { script: 'Editado.', proposal: null, applied: null },
  ],
  [
    'an undo after the script moved on drops the undo, the script stays',
    { ...appliedState, script: 'Editado.' },
    [{ type: 'tagsUndone' }],
    { script: 'Editado.', proposal: null, applied: null },
  ],
  [
    'an undo also drops a newer proposal for the tagged script',
    {
      ...appliedState,
      proposal: { sourceText: TAGGED, text: `${TAGGED} [laughs]` },
    },
    [{ type: 'tagsUndone' }],
    { script: SCRIPT, proposal: null, applied: null },
  ],
])('%s', (_, start, actions, expected) => {
  expect(actions.reduce(reduceTags, start)).toEqual(expected);
});
