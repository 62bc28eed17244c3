// The first emotion page's form: the generation settings with the script,
// and the tag proposal that belongs to the script.

import {
  defaultEmotionTtsForm,
  defaultHumanizationOptions,
  type EmotionTtsForm,
} from '../../gemini/speech/emotionTtsForm';
import { reduceTags, type TagAction, type TaggedScript, type TagState } from '../tagProposal';

export interface EmotionPageForm extends TagState {
  form: EmotionTtsForm;
}

export type EmotionFormAction =
  | { type: 'formRestored'; form: EmotionTtsForm }
  | { type: 'fieldChanged'; field: keyof EmotionTtsForm; value: EmotionTtsForm[keyof EmotionTtsForm] }
  | { type: 'humanizationReset' }
  | { type: 'analysisStarted' }
  | TagAction;

export const initialEmotionPageForm = (): EmotionPageForm => ({
  form: defaultEmotionTtsForm(),
  proposal: null,
  applied: null,
});

export const taggedScriptOf = ({ form, proposal, applied }: EmotionPageForm): TaggedScript => ({
  script: form.text,
  proposal,
  applied,
});

export function emotionFormReducer(state: EmotionPageForm, action: EmotionFormAction): EmotionPageForm {
  switch (action.type) {
    case 'formRestored':
      return { ...state, form: action.form };
    case 'fieldChanged': {
      const form = { ...state.form, [action.field]: action.value };
      return action.field === 'text' ? { form, proposal: null, applied: null } : { ...state, form };
    }
    // the script and the voice stay
    case 'humanizationReset':
      return { ...state, form: { ...state.form, ...defaultHumanizationOptions() } };
    case 'analysisStarted':
      return { ...state, proposal: null, applied: null };
    default: {
      const { script, proposal, applied } = reduceTags(taggedScriptOf(state), action);
      const form = script === state.form.text ? state.form : { ...state.form, text: script };
      return { form, proposal, applied };
    }
  }
}
