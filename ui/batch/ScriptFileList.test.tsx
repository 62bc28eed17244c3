import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import type { ScriptFile } from './scriptFiles';
import { ScriptFileList } from './ScriptFileList';

const file = (name: string, content = 'duas palavras\n') => new File([content], name);

// The page's side of the list: it takes the new list and drops a position.
function Page({ onChange }: { onChange?: (files: ScriptFile[]) => void }) {
  const [files, setFiles] = useState<ScriptFile[]>([]);
  return (
    <ScriptFileList
      files={files}
      onFilesChange={(next) => {
        onChange?.(next);
        setFiles(next);
      }}
      onRemoveFile={(index) => setFiles((current) => current.filter((_, at) => at !== index))}
    />
  );
}

const zone = () => screen.getByRole('button', { name: 'Carregar roteiros' });
// the panel around the zone's button, which takes clicks and drops
const area = () => zone().parentElement!;
const drop = (files: File[]) => fireEvent.drop(zone(), { dataTransfer: { files, types: ['Files'] } });
const rows = () =>
  within(screen.queryByRole('list', { name: 'Roteiros carregados' }) ?? document.createElement('ul')).queryAllByRole(
    'listitem',
  );

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

test('dropped files are listed in order with size and words; others are left out; the list changes once per drop', async () => {
  const onChange = vi.fn();
  render(<Page onChange={onChange} />);
  drop([file('a.TXT'), file('b.pdf'), file('c.txt', 'x'.repeat(2500))]);
  await waitFor(() => expect(rows()).toHaveLength(2));
  expect(onChange).toHaveBeenCalledTimes(1);
  expect(rows().map((row) => row.textContent)).toEqual(['a.TXT14 Bytes • 2 palavras', 'c.txt2.44 KB • 1 palavras']);
  expect(screen.queryByRole('alert')).toBeNull();
});

test('a .docx or .doc offered by the chooser is not dropped silently: a notice names it', async () => {
  render(<Page />);
  drop([file('capitulo.docx'), file('roteiro.txt'), file('antigo.doc')]);
  await waitFor(() => expect(rows()).toHaveLength(1));
  expect(screen.getByRole('alert')).toHaveTextContent(
    'Não foi possível ler capitulo.docx, antigo.doc: arquivos .docx e .doc não são lidos por este app.',
  );
  drop([file('outro.txt')]);
  await waitFor(() => expect(rows()).toHaveLength(2));
  expect(screen.queryByRole('alert')).toBeNull();
});

test('only unreadable files: the notice, and the list stays as it was', async () => {
  const onChange = vi.fn();
  render(<Page onChange={onChange} />);
  drop(['1', '2', '3', '4', '5'].map((n) => file(`parte${n}.docx`)));
  await waitFor(() =>
    expect(screen.getByRole('alert')).toHaveTextContent('parte1.docx, parte2.docx, parte3.docx e mais 2'),
  );
  expect(onChange).not.toHaveBeenCalled();
});

test('the same file twice gives two equal rows; removing the first leaves the second', async () => {
  render(<Page />);
  const twice = file('mesmo.txt', 'um');
  drop([twice, twice]);
  await waitFor(() => expect(rows()).toHaveLength(2));
  const removers = screen.getAllByRole('button', { name: 'Remover mesmo.txt' });
  expect(removers[0]).toHaveAttribute('title', 'Remover arquivo');
  fireEvent.click(removers[0]);
  expect(rows()).toHaveLength(1);
});

test('two drops whose reads overlap both stay', async () => {
  render(<Page />);
  let release!: () => void;
  const slow = file('lento.txt');
  vi.spyOn(slow, 'arrayBuffer').mockImplementation(
    () => new Promise((resolve) => (release = () => resolve(new ArrayBuffer(0)))),
  );
  drop([slow]);
  drop([file('rapido.txt')]);
  await waitFor(() => expect(rows()).toHaveLength(1));
  await act(async () => release());
  await waitFor(() => expect(rows()).toHaveLength(2));
  expect(rows().map((row) => row.querySelector('p')?.textContent)).toEqual(['rapido.txt', 'lento.txt']);
});

test('the zone opens the chooser by click, Enter or Space; the chooser takes several files and can take the same file again', async () => {
  render(<Page />);
  const input = document.querySelector('input[type=file]') as HTMLInputElement;
  const opened = vi.spyOn(input, 'click').mockImplementation(() => {});
  const user = userEvent.setup();
  await user.click(area());
  zone().focus();
  await user.keyboard('{Enter}');
  await user.keyboard(' ');
  await user.keyboard('a');
  expect(opened).toHaveBeenCalledTimes(3);
  expect(input).toHaveAttribute('accept', '.txt,.docx,.doc');
  expect(input.multiple).toBe(true);
  fireEvent.change(input, { target: { files: [file('escolhido.txt')] } });
  await waitFor(() => expect(rows()).toHaveLength(1));
  expect(input.value).toBe('');
});

test('dragging over the zone highlights it and is consumed; the drop ends the highlight', () => {
  render(<Page />);
  const enter = fireEvent.dragEnter(zone(), { dataTransfer: { files: [], types: ['Files'] } });
  const over = fireEvent.dragOver(zone(), { dataTransfer: { files: [], types: ['Files'] } });
  expect([enter, over]).toEqual([false, false]);
  expect(area().className).toContain('border-primary');
  expect(drop([])).toBe(false);
  expect(area().className).not.toContain('bg-primary/10');
});
