// The second emotion page's form: its settings, the transcript, and the
// tag proposal that belongs to the transcript.

import { reduceTags, type TagAction, type TaggedScript, type TagState } from '../tagProposal';
import type { Emotion2Settings } from './emotion2Settings';

export interface Emotion2PageForm extends TagState {
  settings: Emotion2Settings;
  transcript: string;
}

export type Emotion2FormAction =
  | { type: 'settingChanged'; field: keyof Emotion2Settings; value: Emotion2Settings[keyof Emotion2Settings] }
  // a voice of the library; a project voice brings its project along
  | { type: 'voiceChosen'; id: string; projectIndex?: number }
  | { type: 'projectChosen'; projectIndex: number }
  | { type: 'transcriptEdited'; text: string }
  | TagAction;

export const openedEmotion2Form = ({
  settings,
  transcript,
}: {
  settings: Emotion2Settings;
  transcript: string;
}): Emotion2PageForm => ({ settings, transcript, proposal: null, applied: null });

export const taggedTranscriptOf = ({ transcript, proposal, applied }: Emotion2PageForm): TaggedScript => ({
  script: transcript,
  proposal,
  applied,
});

const withSettings = (state: Emotion2PageForm, change: Partial<Emotion2Settings>): Emotion2PageForm => ({
  ...state,
  settings: { ...state.settings, ...change },
});

export function emotion2FormReducer(state: Emotion2PageForm, action: Emotion2FormAction): Emotion2PageForm {
  switch (action.type) {
    case 'settingChanged':
      return withSettings(state, { [action.field]: action.value });
    case 'voiceChosen':
      return withSettings(state, {
        voice: action.id,
        customVoiceId: action.id,
        voiceProjectIndex: action.projectIndex ?? state.settings.voiceProjectIndex,
      });
    case 'projectChosen':
      return withSettings(state, { voiceProjectIndex: action.projectIndex });
    case 'transcriptEdited':
      return { ...state, transcript: action.text, proposal: null, applied: null };
    default: {
      const { script, proposal, applied } = reduceTags(taggedTranscriptOf(state), action);
      return { ...state, transcript: script, proposal, applied };
    }
  }
}
