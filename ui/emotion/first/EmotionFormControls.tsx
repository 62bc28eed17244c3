import { ChevronDown, ClipboardPaste, Pause, Play } from 'lucide-react';
import type { Ref } from 'react';

import { Button } from '../../components/Button';
import { geminiVoices } from '../../gemini/voices/cloudVoices';
import { directionPresets } from '../../gemini/speech/directionPresets';
import { creativityLevelNames, type CreativityLevel, type EmotionTtsForm } from '../../gemini/speech/emotionTtsForm';
import { cn } from '../../components/cn';

export type FieldUpdate = <K extends keyof EmotionTtsForm>(field: K, value: EmotionTtsForm[K]) => void;

const label = 'text-sm font-semibold text-text';
const help = 'text-xs text-text-muted';
const select =
  'h-10 w-full rounded-xl border border-border bg-surface px-3 text-sm text-text focus-visible:ring-2 focus-visible:ring-primary outline-none disabled:opacity-60';

// The paste button keeps the focus, and so the selection, in its text box.
export function PasteButton({ title, onPaste, disabled }: { title: string; onPaste: () => void; disabled?: boolean }) {
  return (
    <Button
      type="button"
      size="sm"
      variant="outline"
      title={title}
      disabled={disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPaste}
    >
      <ClipboardPaste className="size-4" aria-hidden="true" />
      Colar
    </Button>
  );
}

interface VoiceRowProps {
  form: EmotionTtsForm;
  update: FieldUpdate;
  previewVoice: string | null;
  onPreview: (voice: string) => void;
}

export function VoiceRow({ form, update, previewVoice, onPreview }: VoiceRowProps) {
  const previewing = form.voice !== '' && previewVoice === form.voice;
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <div className="flex flex-col gap-2">
        <label htmlFor="emotiontts-voice" className={label}>
          Voz
        </label>
        <div className="flex items-center gap-2">
          <select
            id="emotiontts-voice"
            aria-describedby="emotiontts-voice-help"
            className={select}
            value={form.voice}
            onChange={(event) => update('voice', event.target.value)}
          >
            <option value="">Selecione uma voz</option>
            {geminiVoices.map((voice) => (
              <option key={voice.name} value={voice.name}>
                {voice.label}
              </option>
            ))}
          </select>
          <Button
            type="button"
            size="icon"
            variant="outline"
            title="Prévia da voz"
            aria-label={previewing ? `Parar prévia de ${form.voice}` : `Ouvir prévia de ${form.voice}`}
            onClick={() => onPreview(form.voice)}
          >
            {previewing ? (
              <Pause className="size-4" aria-hidden="true" />
            ) : (
              <Play className="size-4" aria-hidden="true" />
            )}
          </Button>
        </div>
        <p id="emotiontts-voice-help" className={help}>
          Vozes espelhadas do original (Gemini TTS).
        </p>
      </div>
      <div className="flex flex-col gap-2">
        <span className={label}>Motor de voz</span>
        <span className="inline-flex h-10 w-fit items-center rounded-full border border-primary/50 bg-primary/10 px-4 text-sm font-semibold text-text">
          Gemini 3.1 Flash TTS
        </span>
        <p className={help}>Modelo gerenciado pelo app para garantir compatibilidade e qualidade.</p>
      </div>
    </div>
  );
}

interface DirectionSectionProps {
  form: EmotionTtsForm;
  update: FieldUpdate;
  customRef: Ref<HTMLTextAreaElement>;
  onPasteCustom: () => void;
}

export function DirectionSection({ form, update, customRef, onPasteCustom }: DirectionSectionProps) {
  const preset = directionPresets.find((each) => each.id === form.directionPromptId);
  return (
    <details className="group rounded-2xl border border-border bg-background/50 p-4">
      <summary className="flex cursor-pointer list-none items-center justify-between gap-2 text-sm font-semibold text-text">
        <span>
          {'🎭 Direção Emocional Avançada '}
          <span className="font-normal text-text-muted">(opcional)</span>
        </span>
        <ChevronDown className="size-4 transition-transform group-open:rotate-180" aria-hidden="true" />
      </summary>
      <div className="mt-4 flex flex-col gap-4">
        <p className={help}>Controle fino de performance: estilo, ritmo e sotaque baseado na documentação do Gemini</p>
        <div className="flex flex-col gap-2">
          <label htmlFor="emotiontts-direction" className={label}>
            Template de Direção
          </label>
          <select
            id="emotiontts-direction"
            aria-describedby="emotiontts-direction-help"
            className={select}
            value={form.directionPromptId}
            onChange={(event) => update('directionPromptId', event.target.value)}
          >
            {directionPresets.map((each) => (
              <option key={each.id} value={each.id}>
                {`${each.name} - ${each.description}`}
              </option>
            ))}
            {/* a stored form may still name the custom direction */}
            {form.directionPromptId === 'custom' && <option value="custom">Personalizada</option>}
          </select>
          <p id="emotiontts-direction-help" className={help}>
            Define o tom geral da narração; as tags no roteiro orientam momentos específicos.
          </p>
        </div>
        {form.directionPromptId === 'custom' && (
          <div className="flex flex-col gap-2">
            <div className="flex items-center justify-between gap-2">
              <label htmlFor="emotiontts-custom-direction" className={label}>
                Prompt Personalizado
              </label>
              <PasteButton title="Colar prompt da area de transferencia" onPaste={onPasteCustom} />
            </div>
            <textarea
              ref={customRef}
              id="emotiontts-custom-direction"
              rows={6}
              value={form.customDirectionPrompt}
              onChange={(event) => update('customDirectionPrompt', event.target.value)}
              placeholder={
                '# AUDIO PROFILE: Seu Personagem\n## "Título"\n\n### DIRECTOR\'S NOTES\nStyle: Descreva o estilo...\nPacing: Descreva o ritmo...\nAccent: Descreva o sotaque...'
              }
              className="w-full rounded-xl border border-border bg-surface px-4 py-3 font-mono text-xs text-text outline-none focus-visible:ring-2 focus-visible:ring-primary"
            />
          </div>
        )}
        {preset && preset.id !== 'none' && (
          <div className="flex flex-col gap-2">
            <span className={label}>Preview do Prompt</span>
            <pre className="max-h-64 overflow-auto rounded-xl border border-border bg-surface p-3 font-mono text-xs whitespace-pre-wrap text-text-muted">
              {preset.prompt}
            </pre>
          </div>
        )}
      </div>
    </details>
  );
}

interface HumanizationControlsProps {
  form: EmotionTtsForm;
  update: FieldUpdate;
  busy: boolean;
  onReset: () => void;
}

function Check({
  checked,
  onChange,
  children,
  disabled,
}: {
  checked: boolean;
  onChange: (value: boolean) => void;
  children: string;
  disabled?: boolean;
}) {
  return (
    <label className={cn('flex items-center gap-2 text-sm text-text', disabled && 'opacity-60')}>
      <input
        type="checkbox"
        className="size-4 accent-[#D97757]"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      {children}
    </label>
  );
}

export function HumanizationControls({ form, update, busy, onReset }: HumanizationControlsProps) {
  const level = creativityLevelNames[form.creativityLevel] ?? creativityLevelNames[2];
  return (
    <div className="flex flex-col gap-3 rounded-2xl border border-border bg-background/50 p-4">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold text-text">Humanização do roteiro</h3>
        <Button type="button" size="sm" variant="ghost" disabled={busy} onClick={onReset}>
          Resetar humanização
        </Button>
      </div>
      <label className="flex items-center gap-2 text-sm font-semibold text-text">
        <input
          type="checkbox"
          role="switch"
          className="size-4 accent-[#D97757]"
          checked={form.enableHumanization}
          disabled={busy}
          aria-describedby="emotiontts-humanization-help"
          onChange={(event) => update('enableHumanization', event.target.checked)}
        />
        Ativar humanização automática
      </label>
      <fieldset
        aria-label="Recursos da humanização"
        disabled={!form.enableHumanization || busy}
        className="flex flex-col gap-3 disabled:opacity-60"
      >
        <Check checked={form.enableCreativeAI} onChange={(value) => update('enableCreativeAI', value)}>
          Humanização com IA do Gemini
        </Check>
        <p id="emotiontts-humanization-help" className={help}>
          A humanização básica ajusta pausas. A opção com IA também pode acrescentar hesitações e expressões
          conversacionais. Antes de gerar, você poderá revisar o roteiro ajustado. A Direção define o tom geral; tags
          indicam momentos específicos.
        </p>
        <div className="flex flex-col gap-2">
          <div className="flex items-center justify-between">
            <label id="emotiontts-creativity-label" htmlFor="emotiontts-creativity" className={label}>
              Nível de criatividade
            </label>
            <span className="text-xs font-semibold text-primary">{level}</span>
          </div>
          <input
            id="emotiontts-creativity"
            type="range"
            min={1}
            max={3}
            step={1}
            value={form.creativityLevel}
            aria-labelledby="emotiontts-creativity-label"
            aria-valuetext={level}
            onChange={(event) => update('creativityLevel', Number(event.target.value) as CreativityLevel)}
            className="accent-[#D97757]"
          />
        </div>
        <div className="flex flex-wrap gap-4">
          <Check checked={form.addPauses} onChange={(value) => update('addPauses', value)}>
            Pausas naturais
          </Check>
          <Check checked={form.addHesitations} onChange={(value) => update('addHesitations', value)}>
            Hesitações leves
          </Check>
          <Check checked={form.addConversational} onChange={(value) => update('addConversational', value)}>
            Elementos conversacionais
          </Check>
        </div>
      </fieldset>
    </div>
  );
}
