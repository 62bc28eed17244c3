import { invoke } from './commands';

export function getVersion(): Promise<string> {
  return invoke<string>('app.version');
}
