// @vitest-environment node
import { expect, test } from 'vitest';

import { defaultEmotionTtsForm, type EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import {
  emotionFormReducer,
  initialEmotionPageForm,
  type EmotionFormAction,
  type EmotionPageForm,
} from './emotionPageForm';

const SCRIPT = 'O farol acendeu.';
const TAGGED = 'O farol acendeu [sighs].';
const form = (change: Partial<EmotionTtsForm> = {}): EmotionTtsForm => ({
  ...defaultEmotionTtsForm(),
  text: SCRIPT,
  voice: 'Puck',
  ...change,
});
const humanized = form({
  enableHumanization: true,
  creativityLevel: 3,
  addHesitations: false,
  directionPromptId: 'custom',
  customDirectionPrompt: 'calmo',
});
const proposal = { sourceText: SCRIPT, text: TAGGED };
const withProposal: EmotionPageForm = { form: form(), proposal, applied: null };
const withApplied: EmotionPageForm = {
  form: form({ text: TAGGED }),
  proposal: null,
  applied: { sourceText: SCRIPT, appliedText: TAGGED },
};

test.each<[string, EmotionPageForm, EmotionFormAction[], EmotionPageForm]>([
  [
    'the stored form comes back',
    initialEmotionPageForm(),
    [{ type: 'formRestored', form: humanized }],
    {
      form: humanized,
      proposal: null,
      applied: null,
    },
  ],
  [
    'an edit of the script drops the proposal and the undo',
    { ...withApplied, proposal },
    [{ type: 'fieldChanged', field: 'text', value: 'Novo roteiro.' }],
    { form: form({ text: 'Novo roteiro.' }), proposal: null, applied: null },
  ],
  [
    'another field leaves them',
    withProposal,
    [{ type: 'fieldChanged', field: 'voice', value: 'Charon' }],
    {
      ...withProposal,
      form: form({ voice: 'Charon' }),
    },
  ],
  [
    'the humanization reset keeps the script, the voice and the direction',
    { ...withProposal, form: humanized },
    [{ type: 'humanizationReset' }],
    { ...withProposal, form: form({ directionPromptId: 'custom', customDirectionPrompt: 'calmo' }) },
  ],
  [
    'an analysis starts without the last proposal or undo',
    { ...withApplied, proposal },
    [{ type: 'analysisStarted' }],
    {
      ...withApplied,
      applied: null,
    },
  ],
  [
    'tags applied and undone: the script and nothing else',
    { ...withProposal, form: humanized },
    [{ type: 'tagsApplied' }, { type: 'tagsUndone' }],
    { form: humanized, proposal: null, applied: null },
  ],
  [
    'tags applied to a script edited since are not applied',
    withProposal,
    [
      { type: 'fieldChanged', field: 'text', value: 'Editado.' },
      { type: 'tagsProposed', proposal },
      { type: 'tagsApplied' },
    ],
    { form: form({ text: 'Editado.' }), proposal: null, applied: null },
  ],
])('%s', (_, start, actions, expected) => {
  expect(actions.reduce(emotionFormReducer, start)).toEqual(expected);
});

// the form is saved at every change of its own: a tag action that leaves the script leaves it
test.each<EmotionFormAction>([{ type: 'proposalDiscarded' }, { type: 'proposalEdited', text: 'Outro.' }])(
  '$type keeps the form itself',
  (action) => {
    expect(emotionFormReducer(withProposal, action).form).toBe(withProposal.form);
  },
);
