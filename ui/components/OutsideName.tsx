import { plainName } from '../lib/plainName';

// An outside name in running text: isolated, so that its own direction
// never carries over to the page's words around it.
export function OutsideName({ children }: { children: string }) {
  return <bdi>{plainName(children)}</bdi>;
}
