// How a caught failure becomes the text that the user reads.
export function errorText(error: unknown, fallback = 'erro desconhecido'): string {
  const isErrorObject =
    error instanceof Error || (typeof DOMException !== 'undefined' && error instanceof DOMException);
  return isErrorObject && error.message ? error.message : fallback;
}
