import { asObject, type JsonObject } from './jsonValues';

// The JSON body of a reply; a body that is not JSON makes the reading fail.
export async function readReplyJson(response: Response): Promise<unknown> {
  return JSON.parse(await response.text()) as unknown;
}

// A reply whose body must be a JSON object to be read at all.
export async function readReplyObject(response: Response): Promise<JsonObject> {
  const body = asObject(await readReplyJson(response));
  if (!body) throw new SyntaxError('the reply is not a JSON object');
  return body;
}

// The JSON body of a reply, where a body that is not JSON counts as empty.
export async function readReplyJsonOrEmpty(response: Response): Promise<unknown> {
  try {
    return await readReplyJson(response);
  } catch {
    return {};
  }
}

// The backend's own message in a failed reply's body, or the empty text.
export function replyDetail(body: unknown): string {
  const detail = asObject(body)?.detail;
  return typeof detail === 'string' ? detail : '';
}

// The message shown for a failed reply: the backend's `detail`, else the
// caller's text, by default "HTTP " and the status.
export async function failedReplyMessage(response: Response, fallback = `HTTP ${response.status}`): Promise<string> {
  return replyDetail(await readReplyJsonOrEmpty(response)) || fallback;
}
