import { Circle, CircleCheck, LoaderCircle, RotateCw, TriangleAlert, Wrench } from 'lucide-react';

import { cn } from '../components/cn';
import { ProgressBar } from '../components/ProgressBar';
import {
  barPercent,
  overallStageState,
  stageAction,
  type PreparationStage,
  type StageId,
  type StageState,
} from './preparationStages';

export interface PreparationStagesPanelProps {
  stages: PreparationStage[];
  onRetry: (id: StageId) => void;
  onOpenDetails: () => void;
}

const STATE_ICONS: Record<StageState, { icon: typeof Circle; className: string }> = {
  ready: { icon: CircleCheck, className: 'text-success' },
  active: { icon: LoaderCircle, className: 'animate-spin text-info' },
  error: { icon: TriangleAlert, className: 'text-primary' },
  pending: { icon: Circle, className: 'text-text-muted/50' },
  optional: { icon: Circle, className: 'text-text-muted/50' },
};

const button = 'inline-flex items-center gap-2 rounded-full border px-3 py-2 text-xs font-semibold transition-colors';

function StageCard({ stage }: { stage: PreparationStage }) {
  const { icon: Icon, className } = STATE_ICONS[stage.state];
  return (
    <li
      data-state={stage.state}
      className={cn(
        'flex flex-col gap-2 rounded-xl border bg-background p-4',
        stage.state === 'error' ? 'border-primary/60' : 'border-border/70 dark:border-white/10',
      )}
    >
      <div className="flex items-center gap-2">
        <Icon className={cn('size-4 shrink-0', className)} aria-hidden="true" />
        <span className="text-sm font-semibold">{stage.label}</span>
      </div>
      <p
        className={cn('text-xs leading-relaxed', stage.state === 'optional' ? 'text-text-muted/75' : 'text-text-muted')}
      >
        {stage.message}
      </p>
      {stage.state === 'active' && typeof stage.progress === 'number' ? (
        <ProgressBar label={stage.label} percent={barPercent(stage.progress)} className="mt-auto h-1.5" />
      ) : null}
    </li>
  );
}

// What the local resources still need, stage by stage; hidden once all are
// ready or not needed here.
export function PreparationStagesPanel({ stages, onRetry, onOpenDetails }: PreparationStagesPanelProps) {
  const overall = overallStageState(stages);
  if (overall === 'ready') return null;
  const action = stageAction(stages);
  const failing = overall === 'error';
  const HeadingIcon = failing ? TriangleAlert : Wrench;
  return (
    <section
      aria-live="polite"
      aria-label={failing ? 'O preparo precisa de atenção' : 'Preparando o Morvane'}
      className={cn(
        'flex flex-col gap-4 rounded-2xl border p-5 shadow-sm',
        failing ? 'border-primary/60 bg-primary/5 dark:bg-primary/10' : 'border-border bg-surface',
      )}
    >
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex min-w-0 flex-col gap-1">
          <h2 className="flex items-center gap-2 text-base font-semibold">
            <HeadingIcon
              className={cn('size-5 shrink-0', failing ? 'text-primary' : 'text-text-muted')}
              aria-hidden="true"
            />
            {failing ? 'O preparo precisa de atenção' : 'Preparando o Morvane'}
          </h2>
          <p className="text-sm text-text-muted">
            Você pode acompanhar cada etapa aqui. Recursos de nuvem continuam disponíveis.
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          {action ? (
            <button
              type="button"
              onClick={() => onRetry(action.id)}
              className={cn(button, 'border-primary bg-primary text-on-primary hover:bg-primary-hover')}
            >
              <RotateCw className="size-4" aria-hidden="true" />
              {action.label}
            </button>
          ) : null}
          <button
            type="button"
            onClick={onOpenDetails}
            className={cn(button, 'border-border hover:bg-surface-hover/40')}
          >
            Detalhes
          </button>
        </div>
      </div>
      <ol className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-4">
        {stages.map((stage) => (
          <StageCard key={stage.id} stage={stage} />
        ))}
      </ol>
    </section>
  );
}
