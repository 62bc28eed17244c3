// The reference field in the local shell: the transcription model's notices
// of its own tab, and the model's download while the backend can take it.
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, test, vi } from 'vitest';

import { InLocalShell, type TestShell } from '../../testing/InLocalShell';
import type { TranscriptionPanel } from '../../models/useTranscriptionModel';
import { ReferenceAudioField } from './ReferenceAudioField';

const DOWNLOAD = 'Baixar modelo de transcricao';

const field = (target: TranscriptionPanel, shell: TestShell) => (
  <InLocalShell {...shell}>
    <ReferenceAudioField
      id="reference"
      target={target}
      value={null}
      onChange={() => {}}
      isTranscribing={false}
      onTranscribe={() => {}}
      onCancelTranscription={() => {}}
      transcriptionHelp=""
      tooltipText=""
      transcript=""
      onTranscriptChange={() => {}}
    />
  </InLocalShell>
);

describe('ReferenceAudioField', () => {
  test('each tab shows its own notice; the download goes to the transcription model and waits for it', () => {
    const startTranscriptionDownload = vi.fn(async () => {});
    const transcription = {
      transcriptionNotices: {
        clone: { info: null, error: 'Falha ao transcrever.' },
        design: { info: 'Modelo de transcricao pronto.', error: null },
      },
      transcriptionDownloadNeedsAction: true,
      transcriptionDownloadButtonLabel: DOWNLOAD,
      startTranscriptionDownload,
    };
    const { rerender } = render(field('clone', { transcription }));
    expect(screen.getByRole('alert')).toHaveTextContent('Falha ao transcrever.');
    expect(screen.queryByText('Modelo de transcricao pronto.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: DOWNLOAD }));
    expect(startTranscriptionDownload).toHaveBeenCalledOnce();

    rerender(field('design', { transcription }));
    expect(screen.getByRole('status')).toHaveTextContent('Modelo de transcricao pronto.');
    expect(screen.queryByRole('alert')).toBeNull();

    rerender(field('design', { transcription, backendOnline: false }));
    expect(screen.getByRole('button', { name: DOWNLOAD })).toBeDisabled();
    rerender(field('design', { transcription: { ...transcription, isStartingTranscriptionDownload: true } }));
    expect(screen.getByRole('button', { name: DOWNLOAD })).toBeDisabled();
    rerender(field('design', { transcription: { ...transcription, transcriptionDownloadNeedsAction: false } }));
    expect(screen.queryByRole('button', { name: DOWNLOAD })).toBeNull();
  });
});
