import { render, screen } from '@testing-library/react';
import { expect, test } from 'vitest';

import { BatchProgressPanel } from './BatchProgressPanel';

const fill = () => screen.getByRole('progressbar').firstElementChild as HTMLElement;

test.each([
  { progress: 37.5, percent: '38%', width: '37.5%', pulses: true },
  { progress: 0, percent: '0%', width: '0%', pulses: false },
  { progress: 100, percent: '100%', width: '100%', pulses: true },
  { progress: 140, percent: '140%', width: '100%', pulses: true },
])('progress $progress shows $percent and a bar of $width', ({ progress, percent, width, pulses }) => {
  render(<BatchProgressPanel progress={progress} status="Processando arquivos..." />);
  expect(screen.getByText(percent)).toBeInTheDocument();
  expect(fill().style.width).toBe(width);
  expect(fill().className.includes('animate-pulse')).toBe(pulses);
  expect(screen.getByRole('status')).toHaveTextContent('Processando arquivos...');
});

test.each([
  { props: { currentFile: 'roteiro.txt', currentChunk: 2, totalChunks: 5 }, line: 'roteiro.txt (Chunk 2/5)' },
  { props: { currentFile: 'roteiro.txt', currentChunk: 0, totalChunks: 5 }, line: 'roteiro.txt (Chunk 0/5)' },
  { props: { currentFile: 'roteiro.txt', currentChunk: 2 }, line: 'roteiro.txt' },
  { props: { currentFile: 'roteiro.txt' }, line: 'roteiro.txt' },
])('the file line reads $line', ({ props, line }) => {
  render(<BatchProgressPanel progress={10} status="s" {...props} />);
  expect(screen.getByTitle('roteiro.txt')).toHaveTextContent(new RegExp(`^${line.replace(/[()]/g, '\\$&')}$`));
});

test('without a file there is no file line', () => {
  const { container } = render(
    <BatchProgressPanel progress={10} status="Aguardando início..." currentChunk={1} totalChunks={2} />,
  );
  expect(container.textContent).toBe('Aguardando início...10%');
});
