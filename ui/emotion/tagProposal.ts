// The tag analysis's proposal for a script, kept apart from the script
// until the user applies it, and what an undo of the application needs.
// Both belong to one text of the script: an edit of the script drops them.

export interface TagProposal {
  sourceText: string;
  text: string;
}

export interface AppliedTags {
  sourceText: string;
  appliedText: string;
}

// what a page's form holds of the tags
export interface TagState {
  proposal: TagProposal | null;
  applied: AppliedTags | null;
}

export interface TaggedScript extends TagState {
  script: string;
}

export type TagAction =
  | { type: 'tagsProposed'; proposal: TagProposal }
  | { type: 'proposalEdited'; text: string }
  | { type: 'proposalDiscarded' }
  | { type: 'tagsApplied' }
  | { type: 'tagsUndone' };

// The proposal made for the script as it is, the one that can be applied.
export const currentProposal = ({ script, proposal }: TaggedScript) =>
  proposal && proposal.sourceText === script ? proposal : null;

// The application that the script still shows, the one that can be undone.
export const undoableTags = ({ script, applied }: TaggedScript) =>
  applied && applied.appliedText === script ? applied : null;

export function reduceTags(state: TaggedScript, action: TagAction): TaggedScript {
  switch (action.type) {
    case 'tagsProposed':
      return { ...state, proposal: action.proposal };
    case 'proposalEdited':
      return state.proposal ? { ...state, proposal: { ...state.proposal, text: action.text } } : state;
    case 'proposalDiscarded':
      return { ...state, proposal: null };
    case 'tagsApplied': {
      const proposal = currentProposal(state);
      if (!proposal) return { ...state, proposal: null };
      return {
        script: proposal.text,
        proposal: null,
        applied: { sourceText: proposal.sourceText, appliedText: proposal.text },
      };
    }
    case 'tagsUndone': {
      const applied = undoableTags(state);
      return applied ? { script: applied.sourceText, proposal: null, applied: null } : { ...state, applied: null };
    }
  }
}
