import { plainName, plainText } from '../lib/plainName';

// An outside name in running text: isolated, so that its own direction
// never carries over to the page's words around it.
export function OutsideName({ children }: { children: string }) {
  return <bdi>{plainName(children)}</bdi>;
}

// An outside description or message, isolated the same way.
export function OutsideText({ children }: { children: string }) {
  return <bdi>{plainText(children)}</bdi>;
}
