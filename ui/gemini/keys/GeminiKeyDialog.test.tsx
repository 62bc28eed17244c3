// The key dialog inside the desktop host (a stand-in of its protected store),
// its key tests against the Gemini stand-in. No key is ever on the page whole.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { geminiStandinSession } from '../../testing/geminiStandin';
import { installProtectedStore, removeProtectedStore } from '../../testing/protectedStore';
import { geminiApiOrigin } from '../geminiApi';
import { addPastedKeys, GeminiKeyDialog } from './GeminiKeyDialog';

const key = (n: number) => `AIzaSyTest${String(n).padStart(2, '0')}-abcdefghijklmnopqrstuvwx`;

const session = geminiStandinSession(geminiApiOrigin);

afterEach(removeProtectedStore);

async function openDialog(stored: string[] | null = []) {
  const store = installProtectedStore(stored === null ? {} : { gemini_keys: JSON.stringify(stored) });
  const onClose = vi.fn();
  const user = userEvent.setup();
  render(<GeminiKeyDialog onClose={onClose} />);
  await waitFor(() => expect(screen.getByRole('button', { name: 'Salvar' })).toBeEnabled());
  return { store, onClose, user };
}

const shownKeys = () => {
  const list = screen.queryByRole('list');
  return list
    ? within(list)
        .getAllByRole('listitem')
        .map((item) => item.textContent)
    : [];
};
const message = () => document.querySelector('[aria-live="polite"]')!.textContent;
const pasteArea = () => screen.getByLabelText('Adicionar chaves');

// The text arrives in the box at once, as a paste does.
async function paste(user: ReturnType<typeof userEvent.setup>, text: string) {
  fireEvent.change(pasteArea(), { target: { value: text } });
  await user.click(screen.getByRole('button', { name: 'Adicionar chaves' }));
}

// Neither the page's text nor its markup holds any of the keys.
function expectNoKeyShown(keys: string[]) {
  const page = document.body.innerHTML;
  for (const whole of keys) expect(page).not.toContain(whole);
}

describe('adding keys', () => {
  test.each<{ case: string; before: string[]; pasted: string; after: string[] }>([
    { case: 'comma and space, then a new line', before: [], pasted: 'a, b\nc', after: ['a', 'b', 'c'] },
    {
      case: 'runs of blanks, commas, tabs and Windows line ends',
      before: [],
      pasted: ' \t a,,, b \r\n\r\n c \n',
      after: ['a', 'b', 'c'],
    },
    { case: 'a key the list holds', before: ['a'], pasted: 'a', after: ['a'] },
    { case: 'the same new key twice in one go', before: ['a'], pasted: 'b b a', after: ['a', 'b', 'b'] },
    {
      case: '25 new keys',
      before: [],
      pasted: Array.from({ length: 25 }, (_, i) => `k${i + 1}`).join('\n'),
      after: Array.from({ length: 20 }, (_, i) => `k${i + 1}`),
    },
    { case: 'blank text', before: ['a'], pasted: ' ,\n ', after: ['a'] },
  ])('$case', ({ before, pasted, after }) => {
    expect(addPastedKeys(before, pasted)).toEqual(after);
  });

  test('pasted keys join the stored ones masked, clear the box, and 20 keys hide the add area', async () => {
    const { user } = await openDialog([key(1)]);
    expect(shownKeys()).toEqual(['AIzaSyTe...uvwx']);
    const field = pasteArea();
    expect(field).toHaveAttribute('id', 'gemini-api-keys');
    expect(field).toHaveAttribute('placeholder', 'Cole uma ou várias chaves, separadas por espaço ou linha');
    expect(field).toHaveAttribute('autocomplete', 'off');
    expect(field).toHaveAttribute('spellcheck', 'false');

    await paste(user, `${key(2)}, ${key(1)}\n${key(3)}`);
    expect(shownKeys()).toHaveLength(3);
    expect(field).toHaveValue('');
    const many = Array.from({ length: 25 }, (_, i) => key(i + 10));
    await paste(user, many.join(' '));
    expect(shownKeys()).toHaveLength(20);
    expect(screen.queryByLabelText('Adicionar chaves')).toBeNull();
    expectNoKeyShown([key(1), key(2), key(3), ...many]);

    await user.click(screen.getByRole('button', { name: 'Remover chave 1' }));
    expect(shownKeys()).toHaveLength(19);
    expect(screen.getByLabelText('Adicionar chaves')).toBeInTheDocument();
    // role queries over twenty rows are slow in jsdom on a busy machine
  }, 20_000);

  test('an empty list says so; removing the last key shows it again', async () => {
    const { user } = await openDialog(null);
    expect(screen.getByText('Nenhuma chave configurada.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Testar chaves' })).toBeDisabled();
    await paste(user, 'AIza-curta');
    expect(shownKeys()).toEqual(['AI...a']);
    await user.click(screen.getByRole('button', { name: 'Remover chave 1' }));
    expect(screen.getByText('Nenhuma chave configurada.')).toBeInTheDocument();
  });
});

describe('testing keys', () => {
  test('every key is tested at once and marked; one refused key asks for a review', async () => {
    const { user } = await openDialog([key(1), key(2), key(3)]);
    await session.standin.script({ invalid_keys: [key(2)] });
    await user.click(screen.getByRole('button', { name: 'Testar chaves' }));
    await waitFor(() => expect(message()).toBe('Uma ou mais chaves precisam ser revisadas.'));
    const marks = screen.getAllByRole('img').map((mark) => mark.getAttribute('aria-label'));
    expect(marks).toEqual(['Chave válida', 'Chave inválida', 'Chave válida']);
    expect((await session.standin.log()).map((entry) => entry.key).sort()).toEqual([key(1), key(2), key(3)]);

    await user.click(screen.getByRole('button', { name: 'Remover chave 2' }));
    await user.click(screen.getByRole('button', { name: 'Testar chaves' }));
    await waitFor(() => expect(message()).toBe('Todas as chaves estão válidas.'));
  });

  test('while the test runs the button waits; a network failure marks the keys invalid and keeps them', async () => {
    const { user, store } = await openDialog([key(1), key(2)]);
    await session.standin.script({ faults: [{ route: 'models', fault: 'drop', delay_ms: 400, times: 0 }] });
    await user.click(screen.getByRole('button', { name: 'Testar chaves' }));
    expect(message()).toBe('Testando chaves...');
    expect(screen.getByRole('button', { name: 'Testar chaves' })).toBeDisabled();
    await waitFor(() => expect(message()).toBe('Uma ou mais chaves precisam ser revisadas.'));
    expect(screen.getAllByRole('img').map((mark) => mark.getAttribute('aria-label'))).toEqual([
      'Chave inválida',
      'Chave inválida',
    ]);
    expect(screen.getByRole('button', { name: 'Testar chaves' })).toBeEnabled();
    expect(shownKeys()).toHaveLength(2);
    expect(store.secrets.get('gemini_keys')).toBe(JSON.stringify([key(1), key(2)]));
  });
});

describe('saving and closing', () => {
  test('"Salvar" stores the shown list and closes', async () => {
    const { user, store, onClose } = await openDialog([key(1), key(2)]);
    await user.click(screen.getByRole('button', { name: 'Remover chave 1' }));
    await paste(user, key(3));
    await user.click(screen.getByRole('button', { name: 'Salvar' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(store.secrets.get('gemini_keys')).toBe(JSON.stringify([key(2), key(3)]));
  });

  test('a store that refuses keeps the dialog open with every key, and saving can be tried again', async () => {
    const { user, store, onClose } = await openDialog([key(1)]);
    await paste(user, key(2));
    store.refuse.secure_store_secret = 'Falha ao proteger segredo no Windows: o chaveiro esta bloqueado';
    await user.click(screen.getByRole('button', { name: 'Salvar' }));
    await waitFor(() => expect(message()).toBe('Não foi possível salvar as chaves com proteção do sistema.'));
    expect(onClose).not.toHaveBeenCalled();
    expect(shownKeys()).toHaveLength(2);
    expect(store.secrets.get('gemini_keys')).toBe(JSON.stringify([key(1)]));

    delete store.refuse.secure_store_secret;
    await user.click(screen.getByRole('button', { name: 'Salvar' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
    expect(store.secrets.get('gemini_keys')).toBe(JSON.stringify([key(1), key(2)]));
  });

  test('a store that cannot be opened says so', async () => {
    const store = installProtectedStore({ gemini_keys: JSON.stringify([key(1)]) });
    store.refuse.secure_read_secret = 'Falha ao abrir segredo protegido no Windows: x';
    render(<GeminiKeyDialog onClose={() => {}} />);
    await waitFor(() => expect(message()).toBe('Não foi possível abrir as chaves protegidas neste dispositivo.'));
    // what is stored is not known: the list does not claim it is empty
    expect(screen.queryByText('Nenhuma chave configurada.')).toBeNull();
    expect(screen.queryByText('Carregando chaves salvas...')).toBeNull();
  });

  test('while the stored list loads the dialog says so, never that no key is configured', async () => {
    installProtectedStore({ gemini_keys: JSON.stringify([key(1)]) });
    let answerRead: (() => void) | undefined;
    const bridge = window.__MORVANE_BRIDGE__!;
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (command, args) =>
      command === 'secure_read_secret'
        ? new Promise((resolve) => (answerRead = () => resolve(invoke(command, args))))
        : invoke(command, args);
    render(<GeminiKeyDialog onClose={() => {}} />);
    await waitFor(() => expect(answerRead).toBeDefined());
    expect(screen.getByRole('status')).toHaveTextContent('Carregando chaves salvas...');
    expect(screen.queryByText('Nenhuma chave configurada.')).toBeNull();
    await act(async () => answerRead!());
    await waitFor(() => expect(shownKeys()).toHaveLength(1));
    expect(screen.queryByText('Carregando chaves salvas...')).toBeNull();
  });

  test('"Salvar" waits for the stored list, and keys pasted before it arrived join it', async () => {
    const store = installProtectedStore({ gemini_keys: JSON.stringify([key(1)]) });
    let answerRead: (() => void) | undefined;
    const bridge = window.__MORVANE_BRIDGE__!;
    const invoke = bridge.invoke.bind(bridge);
    bridge.invoke = (command, args) =>
      command === 'secure_read_secret'
        ? new Promise((resolve) => (answerRead = () => resolve(invoke(command, args))))
        : invoke(command, args);
    const user = userEvent.setup();
    render(<GeminiKeyDialog onClose={() => {}} />);
    expect(screen.getByRole('button', { name: 'Salvar' })).toBeDisabled();
    await paste(user, key(2));
    await waitFor(() => expect(answerRead).toBeDefined());
    expect(store.calls).toEqual([]);
    await act(async () => answerRead!());
    await waitFor(() => expect(shownKeys()).toHaveLength(2));
    expect(screen.getByRole('button', { name: 'Salvar' })).toBeEnabled();
  });

  test.each(['Cancelar', 'Fechar'])('"%s" closes without saving', async (button) => {
    const { user, store, onClose } = await openDialog([key(1)]);
    await paste(user, key(2));
    await user.click(screen.getByRole('button', { name: button }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(store.secrets.get('gemini_keys')).toBe(JSON.stringify([key(1)]));
  });

  test('Escape closes without saving', async () => {
    const { user, onClose, store } = await openDialog([key(1)]);
    await user.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(store.calls.filter((call) => call.command === 'secure_store_secret')).toEqual([]);
  });
});
