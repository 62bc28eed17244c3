import { Undo2, X } from 'lucide-react';

import { Button } from '../../components/Button';
import { countBracketedRuns } from '../taggedText';
import { TaggedTextBox } from '../TaggedTextBox';

export function ReviewSection({
  text,
  onEdit,
  busy,
  onDiscard,
}: {
  text: string;
  onEdit: (text: string) => void;
  busy: boolean;
  onDiscard: () => void;
}) {
  return (
    <section
      aria-labelledby="emotiontts-review-heading"
      className="flex flex-col gap-3 rounded-2xl border border-primary/40 bg-primary/5 p-4"
    >
      <h3 id="emotiontts-review-heading" className="text-sm font-bold text-text">
        Revise o roteiro humanizado antes de gerar
      </h3>
      <p className="text-xs text-text-muted">
        O áudio usará exatamente a versão abaixo; tags entre colchetes ficam destacadas em laranja. O roteiro original
        acima continuará salvo sem alterações.
      </p>
      <label htmlFor="emotiontts-humanization-preview" className="sr-only">
        Versão final para gerar o áudio
      </label>
      <TaggedTextBox
        id="emotiontts-humanization-preview"
        rows={6}
        value={text}
        onChange={onEdit}
        className="[&_textarea]:min-h-36"
      />
      <Button type="button" variant="outline" size="sm" className="self-start" disabled={busy} onClick={onDiscard}>
        Descartar versão e preparar novamente
      </Button>
    </section>
  );
}

export function CancelButton({ children, onClick }: { children: string; onClick: () => void }) {
  return (
    <Button type="button" variant="outline" size="sm" onClick={onClick}>
      <X className="size-4" aria-hidden="true" />
      {children}
    </Button>
  );
}

export function AnalysisProgress({
  current,
  total,
  onCancel,
}: {
  current: number;
  total: number;
  onCancel: () => void;
}) {
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 text-sm text-text">
      <p role="status" aria-live="polite">{`Analisando o roteiro · trecho ${current} de ${total}.`}</p>
      <CancelButton onClick={onCancel}>Cancelar análise</CancelButton>
    </div>
  );
}

interface ProposalProps {
  text: string;
  onEdit: (text: string) => void;
  onApply: () => void;
  onDiscard: () => void;
}

export function ProposalSection({ text, onEdit, onApply, onDiscard }: ProposalProps) {
  const runs = countBracketedRuns(text);
  return (
    <section
      aria-labelledby="emotiontts-proposal-heading"
      className="flex flex-col gap-3 rounded-2xl border border-primary/40 bg-primary/5 p-4"
    >
      <h3 id="emotiontts-proposal-heading" className="text-sm font-bold text-text">
        Revise as tags propostas
      </h3>
      <p className="text-xs text-text-muted">
        {runs === 1 ? '1 tag destacada em laranja. ' : `${runs} tags destacadas em laranja. `}
        Edite a proposta para remover ou ajustar marcações; o roteiro original só muda ao aplicar.
      </p>
      <label htmlFor="emotiontts-analysis-preview" className="sr-only">
        Versão do roteiro com tags propostas
      </label>
      <TaggedTextBox id="emotiontts-analysis-preview" rows={5} value={text} onChange={onEdit} />
      <div className="flex flex-wrap gap-2">
        <Button type="button" size="sm" onClick={onApply}>
          Aplicar tags ao roteiro
        </Button>
        <Button type="button" size="sm" variant="outline" onClick={onDiscard}>
          Descartar sugestões
        </Button>
      </div>
    </section>
  );
}

export function UndoTagsButton({ onUndo }: { onUndo: () => void }) {
  return (
    <Button type="button" size="sm" variant="outline" className="self-start" onClick={onUndo}>
      <Undo2 className="size-4" aria-hidden="true" />
      Desfazer aplicação das tags
    </Button>
  );
}
