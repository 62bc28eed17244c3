// @vitest-environment node
import { expect, test } from 'vitest';

import {
  emotion2FormReducer,
  openedEmotion2Form,
  type Emotion2FormAction,
  type Emotion2PageForm,
} from './emotion2PageForm';
import { defaultEmotion2Settings, type Emotion2Settings } from './emotion2Settings';

const TRANSCRIPT = 'Eu voltei... finalmente!';
const TAGGED = 'Eu voltei... <short pause> finalmente!';
const settings = (change: Partial<Emotion2Settings> = {}): Emotion2Settings => ({
  ...defaultEmotion2Settings(),
  voiceProjectIndex: 1,
  ...change,
});
const opened = openedEmotion2Form({ settings: settings(), transcript: TRANSCRIPT });
const proposal = { sourceText: TRANSCRIPT, text: TAGGED };
const withProposal: Emotion2PageForm = { ...opened, proposal };

test.each<[string, Emotion2PageForm, Emotion2FormAction[], Emotion2PageForm]>([
  [
    'a setting changes alone',
    withProposal,
    [{ type: 'settingChanged', field: 'model', value: 'gemini-3.8-flash-tts' }],
    {
      ...withProposal,
      settings: settings({ model: 'gemini-3.8-flash-tts' }),
    },
  ],
  [
    'a project voice brings its project',
    opened,
    [{ type: 'voiceChosen', id: 'voice_abc', projectIndex: 2 }],
    {
      ...opened,
      settings: settings({ voice: 'voice_abc', customVoiceId: 'voice_abc', voiceProjectIndex: 2 }),
    },
  ],
  [
    'a public voice keeps the project chosen',
    opened,
    [{ type: 'voiceChosen', id: 'Puck' }],
    {
      ...opened,
      settings: settings({ voice: 'Puck', customVoiceId: 'Puck' }),
    },
  ],
  [
    'another project',
    opened,
    [{ type: 'projectChosen', projectIndex: 0 }],
    {
      ...opened,
      settings: settings({ voiceProjectIndex: 0 }),
    },
  ],
  [
    'an edit of the transcript drops the proposal and the undo',
    withProposal,
    [{ type: 'tagsApplied' }, { type: 'transcriptEdited', text: 'Outra coisa.' }],
    { ...opened, transcript: 'Outra coisa.' },
  ],
  [
    'tags applied: the transcript takes them',
    withProposal,
    [{ type: 'tagsApplied' }],
    {
      ...opened,
      transcript: TAGGED,
      applied: { sourceText: TRANSCRIPT, appliedText: TAGGED },
    },
  ],
  ['undone back to the exact transcript', withProposal, [{ type: 'tagsApplied' }, { type: 'tagsUndone' }], opened],
])('%s', (_, start, actions, expected) => {
  expect(actions.reduce(emotion2FormReducer, start)).toEqual(expected);
});
