// The look of every error box, apart from the grey and primary tints of
// notices that report progress or success.
export const errorTone = 'border-red-500/50 bg-red-500/10';
