import { TriangleAlert } from 'lucide-react';
import type { AudioHTMLAttributes } from 'react';

import { cn } from '../components/cn';
import { errorTone } from '../components/errorTone';
import type { KeptAudio } from './useKeptAudio';

export const GONE_AUDIO_MESSAGE =
  'Este áudio não está mais disponível no motor local. Gere novamente para ouvir ou baixar.';

export function GoneAudioNotice() {
  return (
    <p
      role="alert"
      className={cn('flex items-center gap-3 rounded-xl border px-4 py-2.5 text-sm text-text', errorTone)}
    >
      <TriangleAlert className="size-4 shrink-0 text-red-600 dark:text-red-400" aria-hidden="true" />
      {GONE_AUDIO_MESSAGE}
    </p>
  );
}

type KeptAudioPlayerProps = Omit<AudioHTMLAttributes<HTMLAudioElement>, 'src' | 'onError'> & {
  src: string;
  kept: KeptAudio;
  // where another notice already speaks for this audio, none of its own
  notice?: boolean;
};

// A player of a kept backend file, or, once the backend answered without
// it, the notice that it is gone.
export function KeptAudioPlayer({ src, kept, notice = true, ...props }: KeptAudioPlayerProps) {
  if (kept.isGone(src)) return notice ? <GoneAudioNotice /> : null;
  return (
    <audio
      controls
      {...props}
      src={src}
      // the source that failed, not the one a later render may have given
      onError={(event) => kept.onLoadError(event.currentTarget.getAttribute('src') ?? src)}
    />
  );
}
