// A request that got no answer, or whose answer broke off: every engine
// rejects it with a TypeError, each in its own words ("Failed to fetch",
// "Load failed", "NetworkError when attempting to fetch resource."), which
// the user never reads.

import { errorText } from './errorText';

export const isNetworkFailure = (failure: unknown): boolean => failure instanceof TypeError;

// What a caught failure says to the user: the operation's own sentence for
// a network failure, else the error's message, else the fallback.
export function failureText(failure: unknown, networkText: string, fallback?: string): string {
  return isNetworkFailure(failure) ? networkText : errorText(failure, fallback);
}
