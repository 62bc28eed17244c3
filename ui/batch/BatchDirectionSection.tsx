import { ClipboardPaste } from 'lucide-react';
import { useId, useRef, useState } from 'react';

import { BATCH_DIRECTION_PRESETS, CUSTOM_PRESET_ID, NEUTRAL_PRESET_ID } from './batchDirectionPresets';
import { BatchPageSection } from './BatchPageSection';
import { insertTextAtCursor, readClipboardText } from '../lib/pasteText';
import type { BatchDirection } from './useBatchDirection';

const CUSTOM_PLACEHOLDER = [
  '# AUDIO PROFILE: Seu Personagem',
  '## "Título"',
  '',
  "### DIRECTOR'S NOTES",
  'Style: Descreva o estilo...',
  'Pacing: Descreva o ritmo...',
  'Accent: Descreva o sotaque...',
].join('\n');

const fieldClass =
  'w-full rounded-xl border border-border bg-background px-3 py-2.5 text-sm text-text focus-visible:border-primary focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-primary';

// The batch page's second section: a preset, or the user's own prompt.
export function BatchDirectionSection({ presetId, setPresetId, customPrompt, setCustomPrompt }: BatchDirection) {
  const ids = { select: useId(), prompt: useId() };
  const promptBox = useRef<HTMLTextAreaElement>(null);
  const [pasteAlert, setPasteAlert] = useState('');
  const preset = BATCH_DIRECTION_PRESETS.find((entry) => entry.id === presetId);
  const styled = preset && preset.id !== NEUTRAL_PRESET_ID && preset.id !== CUSTOM_PRESET_ID;

  const paste = async () => {
    const text = await readClipboardText();
    if (text === null) return setPasteAlert('Nao foi possivel acessar a area de transferencia. Use Ctrl+V.');
    if (text === '') return setPasteAlert('A area de transferencia esta vazia.');
    setPasteAlert('');
    insertTextAtCursor(promptBox.current, promptBox.current?.value ?? customPrompt, setCustomPrompt, text);
  };

  return (
    <BatchPageSection
      title="🎭 Direção Emocional (Opcional)"
      description="Adicione instruções de performance para controlar o estilo, ritmo e emoção da narração"
    >
      <div className="flex flex-col gap-2">
        <label htmlFor={ids.select} className="text-sm font-semibold text-text">
          Template de Emoção
        </label>
        <select
          id={ids.select}
          value={presetId}
          onChange={(event) => setPresetId(event.target.value)}
          className={fieldClass}
        >
          {BATCH_DIRECTION_PRESETS.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {`${entry.name} - ${entry.description}`}
            </option>
          ))}
        </select>
      </div>
      {presetId === CUSTOM_PRESET_ID && (
        <div className="flex flex-col gap-2">
          <div className="flex items-center justify-between gap-3">
            <label htmlFor={ids.prompt} className="text-sm font-semibold text-text">
              Prompt Personalizado
            </label>
            <button
              type="button"
              title="Colar prompt da area de transferencia"
              // keeps the caret and selection of the box, which the paste uses
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => void paste()}
              className="inline-flex items-center gap-1.5 rounded-lg border border-border px-2.5 py-1 text-xs font-semibold transition-colors hover:border-primary hover:text-primary"
            >
              <ClipboardPaste className="size-3.5" aria-hidden="true" />
              Colar
            </button>
          </div>
          {pasteAlert && (
            <p role="alert" className="text-sm text-primary">
              {pasteAlert}
            </p>
          )}
          <textarea
            ref={promptBox}
            id={ids.prompt}
            rows={8}
            value={customPrompt}
            placeholder={CUSTOM_PLACEHOLDER}
            onChange={(event) => {
              setPasteAlert('');
              setCustomPrompt(event.target.value);
            }}
            className={`${fieldClass} font-mono`}
          />
          <p className="text-xs text-text-muted">
            Siga o formato da documentação do Gemini: Audio Profile → Scene → Director's Notes (Style, Pacing, Accent)
          </p>
        </div>
      )}
      {styled && (
        <div className="rounded-xl border border-border bg-background p-4">
          <p className="text-sm font-semibold text-text">Preview do Prompt</p>
          <pre className="mt-2 font-mono text-xs leading-relaxed whitespace-pre-wrap break-words text-text-muted">
            {preset.prompt}
          </pre>
        </div>
      )}
    </BatchPageSection>
  );
}
