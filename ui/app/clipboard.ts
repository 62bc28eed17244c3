// Puts a text on the clipboard: the asynchronous clipboard where it is
// offered and allowed, else the document's copy command on a hidden text
// area. True when the text got there.
export async function copyTextToClipboard(text: string): Promise<boolean> {
  if (typeof navigator !== 'undefined' && typeof navigator.clipboard?.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      // refused: the copy command may still be allowed
    }
  }
  if (typeof document === 'undefined') return false;
  return copyThroughTextArea(text);
}

function copyThroughTextArea(text: string): boolean {
  const area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  Object.assign(area.style, { position: 'fixed', top: '0', left: '-9999px', opacity: '0' });
  document.body.appendChild(area);
  const selection = document.getSelection();
  const remembered = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
  try {
    area.focus();
    area.select();
    return document.execCommand('copy');
  } catch {
    return false;
  } finally {
    area.remove();
    if (remembered && selection) {
      selection.removeAllRanges();
      selection.addRange(remembered);
    }
  }
}
