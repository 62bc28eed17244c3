// The cloud pages' audio tools on a bare page: the spectrum and the button in
// their states for screenshots, the players' spectrum of a real element, and
// the WAV and MP3 functions for the browser tests and the benchmark through
// `window.morvaneAudio`.
import { Download, Play, RotateCcw } from 'lucide-react';
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';

import { AudioSpectrum } from '../../ui/audio/player/AudioSpectrum';
import { useSpectrumAnalyser } from '../../ui/audio/player/useSpectrumAnalyser';
import { Button } from '../../ui/components/Button';
import { convertWavToMp3 } from '../../ui/audio/mp3/mp3Conversion';
import { planMp3Pieces } from '../../ui/audio/mp3/mp3Segments';
import { mp3WorkerCount } from '../../ui/audio/mp3/mp3Workers';
import { wavHeader, writeWavFromPcm } from '../../ui/audio/wav/wavFile';
import './pages.css';

declare global {
  interface Window {
    morvaneAudio: typeof audio;
  }
}

// A voice-like signal at 24 kHz mono: a few harmonics under a syllable-rate
// swell, as a WAV.
function voiceLikeWav(seconds: number): Blob {
  const rate = 24_000;
  const samples = new Int16Array(Math.round(rate * seconds));
  for (let i = 0; i < samples.length; i += 1) {
    const t = i / rate;
    const swell = 0.55 + 0.45 * Math.sin(2 * Math.PI * 3.1 * t);
    samples[i] = Math.round(
      swell *
        (6000 * Math.sin(2 * Math.PI * 140 * t) +
          2500 * Math.sin(2 * Math.PI * 420 * t) +
          900 * Math.sin(2 * Math.PI * 1300 * t)),
    );
  }
  return writeWavFromPcm(new Uint8Array(samples.buffer), rate, 1);
}

// A mono WAV whose samples are those of `part` over and over, by reference:
// Chromium copies what a merge slices, and keeps less than a gigabyte of
// blobs, under what eight hours take.
function repeatedWav(part: Blob, times: number, rate: number): Blob {
  return new Blob([wavHeader(times * part.size, rate, 1), ...Array.from({ length: times }, () => part)], {
    type: 'audio/wav',
  });
}

const audio = { convertWavToMp3, writeWavFromPcm, repeatedWav, planMp3Pieces, mp3WorkerCount, voiceLikeWav };
window.morvaneAudio = audio;

document.documentElement.classList.toggle('dark', new URLSearchParams(location.search).get('theme') === 'dark');

const live = [6, 11, 17, 22, 24, 19, 14, 21, 16, 10, 13, 18, 23, 15, 9, 7, 5, 4];

// A press plays the voice-like signal through the players' analyser; its bars
// are shown as numbers.
function LiveSpectrum() {
  const spectrum = useSpectrumAnalyser();
  const [element] = useState(() => new Audio(URL.createObjectURL(voiceLikeWav(60))));
  const play = () => {
    spectrum.connect(element);
    void element.play().then(spectrum.start);
  };
  const stop = () => {
    element.pause();
    spectrum.stop();
  };
  return (
    <div className="flex flex-wrap items-center gap-3">
      <Button onClick={play}>Tocar o sinal</Button>
      <Button variant="outline" onClick={stop}>
        Parar o sinal
      </Button>
      <output data-testid="live-bars">{spectrum.bars.map((bar) => bar.toFixed(1)).join(' ')}</output>
    </div>
  );
}

function AudioPage() {
  return (
    <main className="mx-auto flex min-h-screen max-w-3xl flex-col gap-5 p-8 font-sans">
      <h1 className="text-2xl font-bold text-primary">Áudio da nuvem</h1>
      <AudioSpectrum data-testid="playing" bars={live} isPlaying isActive status="Tocando" detail="00:42 / 02:10" />
      <AudioSpectrum
        bars={live.map((value) => value / 2)}
        isPlaying={false}
        isActive
        status="Pausado"
        detail="WAV · 24 kHz"
      />
      <AudioSpectrum bars={[]} isPlaying={false} status="Pronto" detail="Sem áudio" />
      <div data-testid="extremes">
        <AudioSpectrum
          bars={[2, 30, 8, 12, 24]}
          isPlaying={false}
          status="Extremos"
          detail="5 valores"
          className="max-w-md"
        />
      </div>
      <LiveSpectrum />
      <div className="flex flex-wrap items-center gap-3">
        <Button>
          <Download className="size-4" aria-hidden="true" /> Baixar MP3
        </Button>
        <Button variant="outline">
          <RotateCcw className="size-4" aria-hidden="true" /> Retomar da etapa 3
        </Button>
        <Button variant="secondary" size="sm">
          Secundário
        </Button>
        <Button variant="ghost" size="lg">
          Voltar ao menu
        </Button>
        <Button variant="ghost" size="icon" title="Ouvir" aria-label="Ouvir">
          <Play className="size-4" aria-hidden="true" />
        </Button>
        <Button disabled>Desativado</Button>
        <Button asChild variant="outline">
          <a href="#audio">Link com aparência de botão</a>
        </Button>
      </div>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <AudioPage />
  </StrictMode>,
);
