// The text shared by the text-to-speech and clone tabs: insertion at the
// caret, the expression-tag picker and the paste button.

import { useCallback, useRef, useState } from 'react';

import { pageSteps, pasteClipboardText, PASTE_BLOCKED } from './pasteChain';
import { insertIntoText } from './textInsertion';

interface TextBoxInput {
  text: string;
  setText: (text: string) => void;
  setPageMessage: (message: string | null) => void;
}

export function useTextBox({ text, setText, setPageMessage }: TextBoxInput) {
  const textInputRef = useRef<HTMLTextAreaElement | null>(null);
  const latest = useRef(text);
  latest.current = text;
  const [expressionPickerOpen, setExpressionPickerOpen] = useState(false);
  const closeExpressionPicker = useCallback(() => setExpressionPickerOpen(false), []);
  const toggleExpressionPicker = useCallback(() => setExpressionPickerOpen((open) => !open), []);

  const insertTextAtCaret = useCallback(
    (inserted: string) => {
      const box = textInputRef.current;
      const result = insertIntoText(
        latest.current,
        inserted,
        box ? { start: box.selectionStart, end: box.selectionEnd } : null,
      );
      latest.current = result.text;
      setText(result.text);
      if (!box) return;
      // once the box shows the new text
      requestAnimationFrame(() => {
        box.focus();
        box.setSelectionRange(result.caret, result.caret);
      });
    },
    [setText],
  );

  const insertExpressionTag = useCallback(
    (tag: string) => {
      insertTextAtCaret(tag);
      setExpressionPickerOpen(false);
      setPageMessage(null);
    },
    [insertTextAtCaret, setPageMessage],
  );

  const pasteText = useCallback(async () => {
    const outcome = await pasteClipboardText(
      pageSteps(() => textInputRef.current),
      insertTextAtCaret,
    );
    setPageMessage(outcome === 'blocked' ? PASTE_BLOCKED : null);
  }, [insertTextAtCaret, setPageMessage]);

  return {
    textInputRef,
    expressionPickerOpen,
    closeExpressionPicker,
    toggleExpressionPicker,
    insertTextAtCaret,
    insertExpressionTag,
    pasteText,
  };
}
