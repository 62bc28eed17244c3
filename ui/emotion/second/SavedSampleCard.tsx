import { useLayoutEffect, useRef, useState, type FormEvent } from 'react';

import { Button } from '../../components/Button';
import { OutsideName } from '../../components/OutsideName';
import { plainName } from '../../lib/plainName';
import { fieldHelp, fieldLabel, fieldSelect } from './Emotion2FormSections';
import { validateSavedSampleInput } from './voicePreviewCache';

export interface SavedSampleCardProps {
  label: string;
  description: string;
  // the page's sample player, already started by the press that opened it
  player: HTMLAudioElement;
  saved: boolean;
  saving: boolean;
  canSave: boolean;
  onSave: (label: string, description: string) => Promise<boolean>;
  onRemove: () => void;
}

// The page's own element, shown with its controls inside the card.
function SamplePlayer({ player, label }: { player: HTMLAudioElement; label: string }) {
  const holder = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const node = holder.current!;
    player.controls = true;
    player.className = 'w-full';
    node.replaceChildren(player);
    return () => player.remove();
  }, [player]);
  useLayoutEffect(() => player.setAttribute('aria-label', `Ouvir amostra de ${plainName(label)}`), [player, label]);
  return <div ref={holder} />;
}

// The sample of one voice under its row: played at once, and kept on the
// device under a name and description of the user's own.
export function SavedSampleCard({
  label,
  description,
  player,
  saved,
  saving,
  canSave,
  onSave,
  onRemove,
}: SavedSampleCardProps) {
  const [editing, setEditing] = useState(!saved);
  const [edits, setEdits] = useState<{ label: string; description: string } | null>(null);
  const [formError, setFormError] = useState('');
  const shown = edits ?? { label, description };
  const blocked = saving || !canSave;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const input = validateSavedSampleInput(shown.label, shown.description);
    if (!input.ok) {
      setFormError(input.message || 'Confira o nome e a descrição da voz.');
      return;
    }
    setFormError('');
    if (await onSave(input.label, input.description)) {
      setEdits(null);
      setEditing(false);
    }
  };

  return (
    <div className="flex flex-col gap-3 rounded-xl border border-primary/40 bg-primary/5 p-3">
      <h4 className="text-sm font-semibold text-text">
        {saved ? 'Amostra salva de ' : 'Amostra de '}
        <OutsideName>{label}</OutsideName>
      </h4>
      <SamplePlayer player={player} label={label} />
      {editing || !saved ? (
        <form className="flex flex-col gap-2" onSubmit={(event) => void submit(event)}>
          <label className={fieldLabel}>
            Nome na sua biblioteca
            <input
              type="text"
              maxLength={80}
              value={shown.label}
              placeholder="Ex.: Mariana · narração acolhedora"
              onChange={(event) => {
                setEdits({ ...shown, label: event.target.value });
                setFormError('');
              }}
              className={`${fieldSelect} mt-1 font-normal`}
            />
          </label>
          <label className={fieldLabel}>
            {'Descrição em português '}
            <span className="font-normal text-text-muted">(opcional)</span>
            <textarea
              rows={2}
              maxLength={1200}
              value={shown.description}
              placeholder="Ex.: Voz feminina, suave e clara, ideal para histórias."
              onChange={(event) => setEdits({ ...shown, description: event.target.value })}
              className="mt-1 w-full rounded-xl border border-border bg-surface px-3 py-2 text-sm font-normal text-text outline-none focus-visible:ring-2 focus-visible:ring-primary"
            />
          </label>
          <p className={fieldHelp}>
            O nome e a descrição ficam neste dispositivo. Você continua usando a mesma voz nas gerações.
          </p>
          {formError && (
            <p role="alert" className="text-xs text-red-600 dark:text-red-400">
              {formError}
            </p>
          )}
          <div className="flex flex-wrap gap-2">
            <Button type="submit" size="sm" disabled={blocked}>
              {saving ? 'Salvando' : saved ? 'Salvar alterações' : 'Salvar voz e amostra'}
            </Button>
            {saved && (
              <Button
                type="button"
                size="sm"
                variant="outline"
                onClick={() => {
                  setEdits(null);
                  setEditing(false);
                }}
              >
                Cancelar
              </Button>
            )}
          </div>
        </form>
      ) : (
        <div className="flex flex-wrap items-center gap-2">
          <Button
            type="button"
            size="sm"
            variant="outline"
            disabled={blocked}
            onClick={() => {
              setEdits(null);
              setEditing(true);
            }}
          >
            Editar nome e descrição
          </Button>
          <Button type="button" size="sm" variant="outline" disabled={blocked} onClick={onRemove}>
            {saving ? 'Removendo' : 'Remover amostra salva'}
          </Button>
          <p className={fieldHelp}>Guardada neste dispositivo; ouvir novamente não usa cota.</p>
        </div>
      )}
    </div>
  );
}
