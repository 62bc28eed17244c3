import { CircleCheck, CircleX, KeyRound, LoaderCircle, Plus, ShieldCheck, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';

import { secondaryButton } from '../../components/buttonStyles';
import { cn } from '../../components/cn';
import { LiquidMetalButton } from '../../components/LiquidMetalButton';
import { ModalDialog } from '../../components/ModalDialog';
import { loadGeminiKeys, maskGeminiKey, MAX_GEMINI_KEYS, saveGeminiKeys, testGeminiKey } from './geminiKeys';

export interface GeminiKeyDialogProps {
  onClose: () => void;
}

const PASTE_SEPARATORS = /[\s,]+/;

// The pasted pieces the list does not hold yet, in the order pasted (a key
// pasted twice in one go is added twice), the list cut to its limit.
export function addPastedKeys(keys: readonly string[], pasted: string): string[] {
  const pieces = pasted
    .split(PASTE_SEPARATORS)
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '' && !keys.includes(piece));
  return [...keys, ...pieces].slice(0, MAX_GEMINI_KEYS);
}

// Open while it is rendered; every way out calls onClose. Nothing is saved
// until "Salvar".
export function GeminiKeyDialog({ onClose }: GeminiKeyDialogProps) {
  const [keys, setKeys] = useState<string[]>([]);
  const [loaded, setLoaded] = useState(false);
  // the stored list is known only once read: before, or after a failed read,
  // an empty list says nothing about what is stored
  const [storedKnown, setStoredKnown] = useState(false);
  const [pasted, setPasted] = useState('');
  const [testing, setTesting] = useState(false);
  const [results, setResults] = useState<ReadonlyMap<string, boolean>>(new Map());
  const [message, setMessage] = useState('');
  const [saving, setSaving] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    loadGeminiKeys()
      .then(
        // keys added while the list was loading stay, behind the stored ones
        (stored) => {
          if (!mounted.current) return;
          setKeys((added) => addPastedKeys(stored, added.join('\n')));
          setStoredKnown(true);
        },
        () => mounted.current && setMessage('Não foi possível abrir as chaves protegidas neste dispositivo.'),
      )
      .finally(() => mounted.current && setLoaded(true));
    return () => {
      mounted.current = false;
    };
  }, []);

  const addKeys = () => {
    if (pasted.trim() === '') return;
    setKeys((current) => addPastedKeys(current, pasted));
    setPasted('');
    setMessage('');
  };

  const removeKey = (index: number) => {
    const key = keys[index];
    setKeys((current) => current.filter((_, at) => at !== index));
    setResults((current) => {
      const next = new Map(current);
      next.delete(key);
      return next;
    });
  };

  const testKeys = async () => {
    setTesting(true);
    setMessage('Testando chaves...');
    const tested = [...keys];
    const passed = await Promise.all(tested.map((key) => testGeminiKey(key).catch(() => false)));
    if (!mounted.current) return;
    setResults(new Map(tested.map((key, at) => [key, passed[at]])));
    setTesting(false);
    setMessage(passed.every(Boolean) ? 'Todas as chaves estão válidas.' : 'Uma ou mais chaves precisam ser revisadas.');
  };

  const save = async () => {
    setSaving(true);
    setMessage('Salvando no armazenamento protegido...');
    try {
      await saveGeminiKeys(keys);
    } catch {
      if (!mounted.current) return;
      setMessage('Não foi possível salvar as chaves com proteção do sistema.');
      setSaving(false);
      return;
    }
    onClose();
  };

  return (
    <ModalDialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
      title={
        <span className="flex items-center gap-2">
          <KeyRound className="size-5 text-primary" aria-hidden="true" />
          {' Configurações do Gemini'}
        </span>
      }
      description="Adicione até 20 chaves. No app instalado, elas são protegidas pela conta do Windows e usadas em rodízio automático."
    >
      <div className="flex flex-col gap-5">
        <section aria-label="Chaves configuradas" className="rounded-xl border border-border bg-surface">
          {keys.length === 0 ? (
            !loaded ? (
              <p role="status" className="flex items-center gap-2 px-4 py-3 text-sm text-text-muted">
                <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
                Carregando chaves salvas...
              </p>
            ) : (
              storedKnown && <p className="px-4 py-3 text-sm text-text-muted">Nenhuma chave configurada.</p>
            )
          ) : (
            <ol className="max-h-[200px] divide-y divide-border overflow-y-auto">
              {keys.map((key, index) => (
                <KeyRow
                  key={`${index}:${key}`}
                  index={index}
                  apiKey={key}
                  result={results.get(key)}
                  onRemove={removeKey}
                />
              ))}
            </ol>
          )}
        </section>

        {keys.length < MAX_GEMINI_KEYS ? (
          <div className="flex flex-col gap-2">
            <label htmlFor="gemini-api-keys" className="text-sm font-semibold">
              Adicionar chaves
            </label>
            <textarea
              id="gemini-api-keys"
              rows={3}
              value={pasted}
              onChange={(event) => setPasted(event.target.value)}
              placeholder="Cole uma ou várias chaves, separadas por espaço ou linha"
              autoComplete="off"
              autoCorrect="off"
              autoCapitalize="off"
              spellCheck={false}
              className="resize-y rounded-xl border border-border bg-background px-3 py-2 font-mono text-sm [-webkit-text-security:disc] placeholder:font-sans placeholder:text-text-muted focus:border-primary focus:outline-none"
            />
            <button type="button" onClick={addKeys} className={cn(secondaryButton, 'self-start')}>
              <Plus className="size-4" aria-hidden="true" />
              Adicionar chaves
            </button>
          </div>
        ) : null}

        <p aria-live="polite" className="min-h-5 text-sm text-text-muted">
          {message}
        </p>

        <div className="flex flex-col-reverse gap-2 border-t border-border pt-4 sm:flex-row sm:items-center sm:justify-between">
          <button
            type="button"
            onClick={testKeys}
            disabled={keys.length === 0 || testing}
            className={cn(secondaryButton, 'disabled:opacity-60')}
          >
            {testing ? (
              <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
            ) : (
              <ShieldCheck className="size-4" aria-hidden="true" />
            )}
            Testar chaves
          </button>
          <div className="flex flex-col-reverse gap-2 sm:flex-row">
            <button type="button" onClick={onClose} className={secondaryButton}>
              Cancelar
            </button>
            <LiquidMetalButton
              type="button"
              onClick={save}
              // saving before the stored list arrived would overwrite it
              disabled={saving || !loaded}
              metalConfig={{ colorBack: '#D97757', colorTint: '#FFFFFF' }}
              contentClassName="px-5 py-2.5"
              icon={saving ? <LoaderCircle className="size-4 animate-spin" aria-hidden="true" /> : null}
            >
              Salvar
            </LiquidMetalButton>
          </div>
        </div>
      </div>
    </ModalDialog>
  );
}

interface KeyRowProps {
  index: number;
  apiKey: string;
  result: boolean | undefined;
  onRemove: (index: number) => void;
}

function KeyRow({ index, apiKey, result, onRemove }: KeyRowProps) {
  return (
    <li className="flex items-center gap-3 px-4 py-2">
      <span className="min-w-0 flex-1 truncate font-mono text-sm">{maskGeminiKey(apiKey)}</span>
      {result === undefined ? null : result ? (
        <CircleCheck role="img" aria-label="Chave válida" className="size-4 shrink-0 text-success" />
      ) : (
        <CircleX role="img" aria-label="Chave inválida" className="size-4 shrink-0 text-primary" />
      )}
      <button
        type="button"
        onClick={() => onRemove(index)}
        aria-label={`Remover chave ${index + 1}`}
        title={`Remover chave ${index + 1}`}
        className="rounded-full p-1.5 text-text-muted transition-colors hover:bg-surface-hover hover:text-text"
      >
        <Trash2 className="size-4" aria-hidden="true" />
      </button>
    </li>
  );
}
