import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import { INITIAL_MODEL_STATE } from '../models/modelState';
import { InLocalShell, type TestShell } from '../testing/InLocalShell';
import { GenerationPanel, type GenerationPanelProps } from './GenerationPanel';
import { GONE_AUDIO_MESSAGE } from './KeptAudioPlayer';
import { NARRATION_HINT } from './NarrationReview';
import type { NarrationSession } from './narrationSession';

const session = (
  id: string,
  segments: [string, string][] = [
    ['Primeira frase.', 'a.wav'],
    ['Segunda frase.', 'b.wav'],
  ],
): NarrationSession => ({
  sessionId: id,
  file: `${id}.wav`,
  audioUrl: `http://127.0.0.1:9/outputs/${id}.wav`,
  segments: segments.map(([text, file], index) => ({
    index,
    text,
    file,
    audioUrl: `http://127.0.0.1:9/outputs/${file}`,
    durationSeconds: 7.4,
  })),
  createdAt: 0,
  updatedAt: 0,
});

const props = (overrides: Partial<GenerationPanelProps> = {}): GenerationPanelProps => ({
  isCancelling: false,
  isPreparing: false,
  isGenerating: false,
  generationLabel: 'Último tempo: —',
  audioUrl: null,
  narrationSession: null,
  regeneratingSegmentIndex: null,
  narrationMessage: null,
  keptAudio: { isGone: () => false, onLoadError: vi.fn() },
  onGenerate: vi.fn(),
  onCancel: vi.fn(),
  onRecreateSegment: vi.fn(),
  onDownload: vi.fn(),
  ...overrides,
});

// the panel as the page shows it, in a shell with the backend online and the model at rest
const shown = (given: GenerationPanelProps, shell: TestShell = {}) => (
  <InLocalShell {...shell}>
    <GenerationPanel {...given} />
  </InLocalShell>
);
const modelLoading = { model: { ...INITIAL_MODEL_STATE, loading: true } };

const mainButton = () => screen.getAllByRole('button')[0];

describe('GenerationPanel', () => {
  test.each<{
    name: string;
    given?: Partial<GenerationPanelProps>;
    shell?: TestShell;
    label: string;
    disabled: boolean;
    stop: boolean;
  }>([
    { name: 'idle', label: 'Iniciar Geração', disabled: false, stop: false },
    {
      name: 'the backend not yet known',
      shell: { backendOnline: null },
      label: 'Iniciar Geração',
      disabled: false,
      stop: false,
    },
    {
      name: 'the backend offline',
      shell: { backendOnline: false },
      label: 'Iniciar Geração',
      disabled: true,
      stop: false,
    },
    {
      name: 'the selected model missing',
      shell: { models: { selectedModelMissing: true } },
      label: 'Modelo ausente',
      disabled: false,
      stop: false,
    },
    {
      name: 'the model loading',
      shell: { models: { ...modelLoading, selectedModelMissing: true } },
      label: 'Carregando Modelo…',
      disabled: true,
      stop: false,
    },
    {
      name: 'the model switching',
      shell: { switching: { isModelSwitching: true } },
      label: 'Iniciar Geração',
      disabled: true,
      stop: false,
    },
    { name: 'the readiness check', given: { isPreparing: true }, label: 'Iniciar Geração', disabled: true, stop: true },
    {
      name: 'the request',
      given: { isPreparing: true, isGenerating: true },
      shell: { models: modelLoading },
      label: 'Gerando Áudio…',
      disabled: true,
      stop: true,
    },
    {
      name: 'a segment recreation',
      given: { regeneratingSegmentIndex: 0 },
      label: 'Iniciar Geração',
      disabled: true,
      stop: true,
    },
  ])('$name: "$label"', ({ given, shell, label, disabled, stop }) => {
    render(shown(props(given), shell));
    expect(mainButton()).toHaveTextContent(label);
    expect(mainButton().hasAttribute('disabled')).toBe(disabled);
    expect(screen.queryByRole('button', { name: 'Parar' }) !== null).toBe(stop);
  });

  test('presses go to the page; a stop being cancelled is disabled', () => {
    const idle = props();
    const given = props({ isPreparing: true, isGenerating: true });
    const { rerender } = render(shown(idle, { models: { selectedModelMissing: true } }));
    fireEvent.click(mainButton());
    expect(idle.onGenerate).toHaveBeenCalledOnce();
    rerender(shown(given));
    fireEvent.click(screen.getByRole('button', { name: 'Parar' }));
    rerender(shown({ ...given, isCancelling: true }));
    expect(screen.getByRole('button', { name: 'Cancelando…' })).toBeDisabled();
    expect(given.onCancel).toHaveBeenCalledOnce();
    expect(screen.getByText('Preparando geracao e carregando modelo, aguarde...')).toBeInTheDocument();
  });

  test('the result appears only with audio, with both downloads; a message without a narration still shows', () => {
    const { rerender } = render(
      shown(props({ narrationMessage: 'Geração cancelada. O áudio anterior foi preservado.' })),
    );
    expect(screen.queryByText('Áudio Gerado!')).toBeNull();
    expect(screen.queryByRole('button', { name: '⬇ Baixar WAV' })).toBeNull();
    expect(screen.getByText('Geração cancelada. O áudio anterior foi preservado.')).toBeInTheDocument();
    const given = props({ audioUrl: 'http://127.0.0.1:9/outputs/temp_1.wav' });
    rerender(shown(given));
    expect(document.querySelector('audio')).toHaveAttribute('src', 'http://127.0.0.1:9/outputs/temp_1.wav');
    fireEvent.click(screen.getByRole('button', { name: '⬇ Baixar WAV' }));
    fireEvent.click(screen.getByRole('button', { name: '⬇ Baixar MP3' }));
    expect(vi.mocked(given.onDownload).mock.calls).toEqual([['wav'], ['mp3']]);
    expect(screen.queryByRole('region', { name: 'Trechos da narração' })).toBeNull();
  });
});

describe('the narration review', () => {
  const withNarration = (narration: NarrationSession, overrides: Partial<GenerationPanelProps> = {}) =>
    props({ audioUrl: narration.audioUrl, narrationSession: narration, ...overrides });
  const box = (n: number) => screen.getByLabelText(`Texto do trecho ${n}`);
  const recreate = (n: number) => within(screen.getAllByRole('listitem')[n - 1]).getByRole('button');

  test('lists the segments with their durations, players and the hint', () => {
    render(shown(withNarration(session('s1'))));
    const review = screen.getByRole('region', { name: 'Trechos da narração' });
    expect(within(review).getByText('2 trechos')).toBeInTheDocument();
    expect(within(review).getAllByText('0:07')).toHaveLength(2);
    expect(
      [...review.querySelectorAll('audio')].map((audio) => [audio.getAttribute('src'), audio.getAttribute('preload')]),
    ).toEqual([
      ['http://127.0.0.1:9/outputs/a.wav', 'metadata'],
      ['http://127.0.0.1:9/outputs/b.wav', 'metadata'],
    ]);
    expect(within(review).getByText(NARRATION_HINT)).toBeInTheDocument();
  });

  test('a segment can be recreated once its text differs and is not blank', () => {
    const given = withNarration(session('s1'));
    render(shown(given));
    expect(recreate(2)).toBeDisabled();
    fireEvent.change(box(2), { target: { value: '   ' } });
    expect(recreate(2)).toBeDisabled();
    fireEvent.change(box(2), { target: { value: 'Segunda frase corrigida. ' } });
    expect(recreate(2)).toBeEnabled();
    expect(recreate(1)).toBeDisabled();
    fireEvent.click(recreate(2));
    expect(given.onRecreateSegment).toHaveBeenCalledWith(1, 'Segunda frase corrigida. ');
  });

  test('while one segment is recreated every text is locked and every button disabled; a model change blocks the buttons only', () => {
    const { rerender } = render(
      shown(
        withNarration(session('s1'), {
          regeneratingSegmentIndex: 1,
          narrationMessage: 'Recriando o trecho 2. Os demais serão preservados.',
        }),
      ),
    );
    expect(recreate(2)).toHaveTextContent('Recriando…');
    expect(box(1)).toBeDisabled();
    expect(screen.getByText('Recriando o trecho 2. Os demais serão preservados.')).toBeInTheDocument();
    rerender(shown(withNarration(session('s1')), { switching: { isModelSwitching: true } }));
    fireEvent.change(box(1), { target: { value: 'Outra.' } });
    expect(box(1)).toBeEnabled();
    expect(recreate(1)).toBeDisabled();
  });

  test('after a recreation gave the segment a new file the backend’s text shows; drafts never reach another narration', () => {
    const { rerender } = render(shown(withNarration(session('s1'))));
    fireEvent.change(box(2), { target: { value: '  Segunda nova.  ' } });
    fireEvent.change(box(1), { target: { value: 'Primeira editada.' } });
    rerender(
      shown(
        withNarration(
          session('s1', [
            ['Primeira frase.', 'a.wav'],
            ['Segunda nova.', 'b2.wav'],
          ]),
        ),
      ),
    );
    expect(box(2)).toHaveValue('Segunda nova.');
    expect(box(1)).toHaveValue('Primeira editada.');
    rerender(shown(withNarration(session('s2'))));
    expect(box(1)).toHaveValue('Primeira frase.');
    expect(box(2)).toHaveValue('Segunda frase.');
  });

  test.each([
    {
      name: 'the whole audio gone: one notice, no player, no download; the texts stay',
      gone: ['s1.wav', 'a.wav', 'b.wav'],
      notices: ['result'],
      players: [],
    },
    {
      name: 'one segment gone: its own notice in place of its player',
      gone: ['b.wav'],
      notices: ['Trecho 2'],
      players: ['s1.wav', 'a.wav'],
    },
  ])('$name', ({ gone, notices, players }) => {
    const isGone = (url: string) => gone.some((file) => url.endsWith(`/${file}`));
    render(shown(withNarration(session('s1'), { keptAudio: { isGone, onLoadError: vi.fn() } })));
    const where = (notice: HTMLElement) => notice.closest('li')?.querySelector('span')?.textContent ?? 'result';
    expect(screen.queryAllByRole('alert').map((notice) => [where(notice), notice.textContent])).toEqual(
      notices.map((at) => [at, GONE_AUDIO_MESSAGE]),
    );
    expect([...document.querySelectorAll('audio')].map((audio) => audio.getAttribute('src')!.split('/').pop())).toEqual(
      players,
    );
    const whole = gone.includes('s1.wav');
    expect(screen.getByRole('button', { name: '⬇ Baixar WAV' }).hasAttribute('disabled')).toBe(whole);
    expect(screen.getByRole('button', { name: '⬇ Baixar MP3' }).hasAttribute('disabled')).toBe(whole);
    expect([box(1), box(2)].map((field) => (field as HTMLTextAreaElement).value)).toEqual([
      'Primeira frase.',
      'Segunda frase.',
    ]);
  });

  test('a player that fails to load reports the address it failed on', () => {
    const onLoadError = vi.fn();
    render(shown(withNarration(session('s1'), { keptAudio: { isGone: () => false, onLoadError } })));
    fireEvent.error(document.querySelectorAll('audio')[2]);
    expect(onLoadError.mock.calls).toEqual([['http://127.0.0.1:9/outputs/b.wav']]);
  });

  test('one segment reads "trecho"', () => {
    render(shown(withNarration(session('s1', [['Só uma.', 'a.wav']]))));
    expect(screen.getByText('1 trecho')).toBeInTheDocument();
  });
});
