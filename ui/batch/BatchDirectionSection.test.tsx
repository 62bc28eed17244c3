import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { beforeEach, expect, test, vi } from 'vitest';

import { BatchDirectionSection } from './BatchDirectionSection';
import { useBatchDirection } from './useBatchDirection';

const clipboard = vi.hoisted(() => ({ read: vi.fn<() => Promise<string | null>>() }));
vi.mock('../lib/pasteText', async (actual) => ({
  ...(await actual<typeof import('../lib/pasteText')>()),
  readClipboardText: clipboard.read,
}));

function Section() {
  return <BatchDirectionSection {...useBatchDirection()} />;
}

const select = () => screen.getByLabelText('Template de Emoção') as HTMLSelectElement;
const box = () => screen.queryByLabelText('Prompt Personalizado') as HTMLTextAreaElement | null;
const choose = (id: string) => fireEvent.change(select(), { target: { value: id } });

beforeEach(() => clipboard.read.mockReset());

test('a page opens on neutral, with an empty direction; the list holds the 23 presets as name - description', () => {
  const { result } = renderHook(() => useBatchDirection());
  expect(result.current).toMatchObject({ presetId: 'neutral', customPrompt: '', direction: '' });
  render(<Section />);
  expect(select().options).toHaveLength(23);
  expect(select().options[0].textContent).toBe('Neutro (Padrão) - Sem direção emocional específica');
  expect(select().options[22].textContent).toBe('Personalizado - Crie seu próprio prompt de direção');
});

test('neutral hides the box and the preview; a styled preset shows its prompt; custom shows only the box', () => {
  render(<Section />);
  expect(box()).toBeNull();
  expect(screen.queryByText('Preview do Prompt')).toBeNull();
  choose('calm-narrator');
  expect(box()).toBeNull();
  expect(screen.getByText('Preview do Prompt').nextElementSibling?.textContent).toContain(
    '# AUDIO PROFILE: Professional Narrator\n## "The Documentary Voice"',
  );
  choose('custom');
  expect(box()).not.toBeNull();
  expect(box()!.rows).toBe(8);
  expect(box()!.placeholder.split('\n')).toEqual([
    '# AUDIO PROFILE: Seu Personagem',
    '## "Título"',
    '',
    "### DIRECTOR'S NOTES",
    'Style: Descreva o estilo...',
    'Pacing: Descreva o ritmo...',
    'Accent: Descreva o sotaque...',
  ]);
  expect(screen.queryByText('Preview do Prompt')).toBeNull();
});

test('the custom text typed before survives a trip to another preset', () => {
  render(<Section />);
  choose('custom');
  fireEvent.change(box()!, { target: { value: 'Fale como um pirata.' } });
  choose('energetic-radio');
  choose('custom');
  expect(box()!.value).toBe('Fale como um pirata.');
});

test('the direction follows the choice: the custom text as typed only while custom is chosen', () => {
  const { result } = renderHook(() => useBatchDirection());
  act(() => result.current.setPresetId('custom'));
  act(() => result.current.setCustomPrompt('  Sussurre.  '));
  expect(result.current.direction).toBe('  Sussurre.  ');
  act(() => result.current.setPresetId('podcast-host'));
  expect(result.current.direction).toMatch(/^# AUDIO PROFILE: Podcast Host\n/);
  act(() => result.current.setPresetId('neutral'));
  expect(result.current.direction).toBe('');
});

test('"Colar" replaces the selection of the box without taking its focus', async () => {
  clipboard.read.mockResolvedValue('Style: Calmo.');
  render(<Section />);
  choose('custom');
  fireEvent.change(box()!, { target: { value: 'Antes XXX depois' } });
  box()!.focus();
  box()!.setSelectionRange(6, 9);
  const paste = screen.getByTitle('Colar prompt da area de transferencia');
  expect(fireEvent.mouseDown(paste)).toBe(false);
  fireEvent.click(paste);
  await waitFor(() => expect(box()!.value).toBe('Antes Style: Calmo. depois'));
  expect(document.activeElement).toBe(box());
  expect(screen.queryByRole('alert')).toBeNull();
});

test.each([
  { clipboardText: null, alert: 'Nao foi possivel acessar a area de transferencia. Use Ctrl+V.' },
  { clipboardText: '', alert: 'A area de transferencia esta vazia.' },
])('a clipboard that gives $clipboardText shows "$alert" and changes nothing', async ({ clipboardText, alert }) => {
  clipboard.read.mockResolvedValue(clipboardText);
  render(<Section />);
  choose('custom');
  fireEvent.change(box()!, { target: { value: 'meu texto' } });
  fireEvent.click(screen.getByTitle('Colar prompt da area de transferencia'));
  expect(await screen.findByRole('alert')).toHaveTextContent(alert);
  expect(box()!.value).toBe('meu texto');
  fireEvent.change(box()!, { target: { value: 'meu texto!' } });
  expect(screen.queryByRole('alert')).toBeNull();
});
