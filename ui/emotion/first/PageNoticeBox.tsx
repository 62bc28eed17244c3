import { CheckCircle2, Flame, Sparkles } from 'lucide-react';

import { cn } from '../../components/cn';
import { errorTone } from '../../components/errorTone';
import type { PageNotice } from '../pageNotice';

const tone: Record<PageNotice['type'], string> = {
  success: 'border-success/50 bg-success/10',
  error: errorTone,
  warning: 'border-amber-500/50 bg-amber-500/10',
  info: 'border-info/50 bg-info/10',
};

// Errors interrupt; the other notices wait for a pause. The message is text
// only, whatever the service answered.
export function PageNoticeBox({ notice }: { notice: PageNotice | null }) {
  if (!notice) return null;
  const Icon = notice.type === 'success' ? CheckCircle2 : notice.type === 'info' ? Sparkles : Flame;
  const isError = notice.type === 'error';
  return (
    <div
      role={isError ? 'alert' : 'status'}
      aria-live={isError ? 'assertive' : 'polite'}
      data-notice={notice.type}
      className={cn('flex items-start gap-3 rounded-2xl border px-4 py-3 text-sm text-text', tone[notice.type])}
    >
      <Icon className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
      <p className="leading-relaxed whitespace-pre-wrap">{notice.message}</p>
    </div>
  );
}
