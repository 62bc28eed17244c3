import { ChevronDown, ExternalLink, Undo2 } from 'lucide-react';
import type { ReactNode } from 'react';

import { Button } from '../../components/Button';
import { directionPresets } from '../../gemini/speech/directionPresets';
import { creativityLevelNames, type CreativityLevel } from '../../gemini/speech/emotionTtsForm';
import { cn } from '../../components/cn';
import { directionStyleFor } from './directionStyles';
import { CUSTOM_DIRECTION_LIMIT, type Emotion2Settings } from './emotion2Settings';
import { geminiDocsOrigin } from './googleSites';
import {
  countOfficialTags,
  officialTagCategories,
  officialTags,
  splitAngleTaggedText,
} from '../../gemini/text/officialTags';
import { TaggedTextBox } from '../TaggedTextBox';

export type SettingsUpdate = <K extends keyof Emotion2Settings>(field: K, value: Emotion2Settings[K]) => void;

export const fieldLabel = 'text-sm font-semibold text-text';
export const fieldHelp = 'text-xs text-text-muted';
export const fieldSelect =
  'h-10 w-full rounded-xl border border-border bg-surface px-3 text-sm text-text outline-none focus-visible:ring-2 focus-visible:ring-primary disabled:opacity-60';
const box = 'rounded-2xl border border-border bg-background/50 p-4';

export function Collapsible({
  title,
  children,
  className,
}: {
  title: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <details className={cn('group', box, className)}>
      <summary className="flex cursor-pointer list-none items-center justify-between gap-2 text-sm font-semibold text-text">
        <span>{title}</span>
        <ChevronDown className="size-4 transition-transform group-open:rotate-180" aria-hidden="true" />
      </summary>
      <div className="mt-4 flex flex-col gap-3">{children}</div>
    </details>
  );
}

export function NewWindowLink({ href, children }: { href: string; children: ReactNode }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      className="inline-flex items-center gap-1 font-semibold text-primary underline-offset-2 hover:underline"
    >
      {children}
      <ExternalLink className="size-3.5" aria-hidden="true" />
    </a>
  );
}

const prices = [
  ['Flash · expressivo', 'US$ 0,50 / 1M tokens', 'US$ 9,00 / 1M tokens', '~US$ 0,0135'],
  ['Flash-Lite · mais rápido', 'US$ 0,50 / 1M tokens', 'US$ 6,00 / 1M tokens', '~US$ 0,0090'],
] as const;

export function PriceBlock() {
  return (
    <Collapsible title="Preços e cobrança do Google">
      <table className="w-full border-collapse text-left text-xs text-text">
        <caption className="sr-only">Preços padrão pagos dos modelos Gemini 3.8 TTS até 31 de dezembro de 2026</caption>
        <thead>
          <tr className="border-b border-border text-text-muted">
            {['Modelo', 'Texto de entrada', 'Áudio de saída', 'Estimativa por minuto*'].map((heading) => (
              <th key={heading} scope="col" className="py-2 pr-3 font-semibold">
                {heading}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {prices.map(([model, ...cells]) => (
            <tr key={model} className="border-b border-border/60">
              <th scope="row" className="py-2 pr-3 font-semibold">
                {model}
              </th>
              {cells.map((cell) => (
                <td key={cell} className="py-2 pr-3 tabular-nums">
                  {cell}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <p className={fieldHelp}>
        *Estimativa apenas do áudio de saída, calculada com 25 tokens por segundo; o texto de entrada é cobrado à parte.
        Valores padrão até 31/12/2026; a tabela oficial prevê aumento em 01/01/2027. Para sair do nível gratuito, ative
        o faturamento no projeto da sua chave Gemini. A cobrança e as cotas pertencem ao projeto Google, não ao Morvane.
        O nível pago pode oferecer cotas maiores, mas não garante menor latência por pedido.
      </p>
      <p className="flex flex-wrap gap-4 text-xs">
        <NewWindowLink href={`${geminiDocsOrigin}/gemini-api/docs/pricing?hl=pt-br`}>
          Ver preços oficiais atualizados{' '}
        </NewWindowLink>
        <NewWindowLink href={`${geminiDocsOrigin}/gemini-api/docs/billing?hl=pt-br`}>
          Como ativar o nível pago{' '}
        </NewWindowLink>
      </p>
    </Collapsible>
  );
}

export function TagPalette({ disabled, onInsert }: { disabled: boolean; onInsert: (name: string) => void }) {
  return (
    <Collapsible title="Tags vocais oficiais do Gemini 3.8">
      <p className={fieldHelp}>
        {
          'Insira um evento pontual exatamente onde ele deve acontecer. As tags ficam em inglês e usam <...>; não use a sintaxe antiga '
        }
        <code>[tag]</code>
        {', pois ela pode ser narrada literalmente.'}
      </p>
      {officialTagCategories.map((category) => (
        <div key={category} className="flex flex-col gap-2">
          <h4 className="text-xs font-semibold text-text">{category}</h4>
          <div className="flex flex-wrap gap-1.5">
            {officialTags
              .filter((tag) => tag.category === category)
              .map((tag) => (
                <Button
                  key={tag.name}
                  type="button"
                  size="sm"
                  variant="outline"
                  className="h-7 px-2 font-mono text-xs"
                  disabled={disabled}
                  title={tag.description}
                  aria-label={`<${tag.name}> ${tag.description}`}
                  // the editor keeps its selection for the insertion
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => onInsert(tag.name)}
                >
                  {`<${tag.name}>`}
                </Button>
              ))}
          </div>
        </div>
      ))}
    </Collapsible>
  );
}

export function DirectionBlock({
  settings,
  update,
  busy,
}: {
  settings: Emotion2Settings;
  update: SettingsUpdate;
  busy: boolean;
}) {
  const { directionPromptId: id } = settings;
  const style = id === 'custom' || id === 'none' ? '' : directionStyleFor(id, settings.customDirectionPrompt);
  return (
    <Collapsible
      title={
        <>
          {'Direção Emocional Avançada '}
          <span className="font-normal text-text-muted">(opcional)</span>
        </>
      }
    >
      <p className={fieldHelp}>
        Controle estilo, ritmo e sotaque sem alterar o roteiro. Para o Gemini 3.8, a direção é curta, enviada
        separadamente e nunca é falada.
      </p>
      <label htmlFor="emotiontts2-direction" className={fieldLabel}>
        Template de direção
      </label>
      <select
        id="emotiontts2-direction"
        className={fieldSelect}
        value={id}
        disabled={busy}
        onChange={(event) => update('directionPromptId', event.target.value)}
      >
        {directionPresets.map((preset) => (
          <option key={preset.id} value={preset.id}>
            {`${preset.name} · ${preset.description}`}
          </option>
        ))}
        <option value="custom">Personalizada</option>
      </select>
      {id === 'custom' && (
        <>
          <label htmlFor="emotiontts2-custom-direction" className={fieldLabel}>
            Direção personalizada
          </label>
          <textarea
            id="emotiontts2-custom-direction"
            rows={3}
            maxLength={CUSTOM_DIRECTION_LIMIT}
            disabled={busy}
            value={settings.customDirectionPrompt}
            placeholder="Ex.: warm, hopeful and intimate; calm pace; soft Brazilian accent; gentle pauses before key ideas."
            aria-describedby="emotiontts2-custom-direction-help"
            onChange={(event) => update('customDirectionPrompt', event.target.value)}
            className="w-full rounded-xl border border-border bg-surface px-4 py-3 text-sm text-text outline-none focus-visible:ring-2 focus-visible:ring-primary disabled:opacity-60"
          />
          <p id="emotiontts2-custom-direction-help" className={fieldHelp}>
            Use uma instrução curta e objetiva (até 600 caracteres), de preferência em inglês. Descreva performance,
            ritmo, entonação ou sotaque; textos longos podem tornar a voz menos consistente.
          </p>
        </>
      )}
      {style !== '' && (
        <div className="flex flex-col gap-1">
          <span className={fieldLabel}>Direção que será aplicada</span>
          <p className="rounded-xl border border-border bg-surface p-3 font-mono text-xs text-text-muted">{style}</p>
        </div>
      )}
    </Collapsible>
  );
}

function Check({
  checked,
  disabled,
  onChange,
  children,
}: {
  checked: boolean;
  disabled: boolean;
  onChange: (value: boolean) => void;
  children: ReactNode;
}) {
  return (
    <label className={cn('flex items-start gap-2 text-sm text-text', disabled && 'opacity-60')}>
      <input
        type="checkbox"
        className="mt-0.5 size-4 accent-[#D97757]"
        checked={checked}
        disabled={disabled}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span>{children}</span>
    </label>
  );
}

export function HumanizationBlock({
  settings,
  update,
  busy,
}: {
  settings: Emotion2Settings;
  update: SettingsUpdate;
  busy: boolean;
}) {
  const off = busy || !settings.enableHumanization;
  const level = creativityLevelNames[settings.creativityLevel];
  return (
    <section aria-labelledby="emotiontts2-humanization-heading" className={cn('flex flex-col gap-3', box)}>
      <h3 id="emotiontts2-humanization-heading" className="text-sm font-semibold text-text">
        Humanização do roteiro
      </h3>
      <Check
        checked={settings.enableHumanization}
        disabled={busy}
        onChange={(value) => update('enableHumanization', value)}
      >
        <strong>Ativar humanização automática </strong>
        <span className="text-text-muted">
          Pode acrescentar palavras conversacionais. Antes de gerar, você verá e poderá editar a versão final; sua
          transcrição original continuará salva.
        </span>
      </Check>
      <Check checked={settings.enableCreativeAI} disabled={off} onChange={(value) => update('enableCreativeAI', value)}>
        <strong>Humanização Criativa com IA </strong>
        <span className="text-text-muted">
          O diretor Gemini adapta o texto para soar mais conversacional. Esta opção faz uma chamada extra, sujeita à
          cota do projeto.
        </span>
      </Check>
      <fieldset disabled={off} className="flex flex-col gap-3 disabled:opacity-60">
        <legend className={fieldLabel}>Intensidade e recursos</legend>
        <div className="flex items-center justify-between">
          <label id="emotiontts2-creativity-label" htmlFor="emotiontts2-creativity" className="text-sm text-text">
            Nível de criatividade
          </label>
          <span className="text-xs font-semibold text-primary">{level}</span>
        </div>
        <input
          id="emotiontts2-creativity"
          type="range"
          min={1}
          max={3}
          step={1}
          value={settings.creativityLevel}
          aria-valuetext={level}
          onChange={(event) => update('creativityLevel', Number(event.target.value) as CreativityLevel)}
          className="accent-[#D97757]"
        />
        <div className="flex flex-wrap gap-4">
          <Check checked={settings.addPauses} disabled={off} onChange={(value) => update('addPauses', value)}>
            Pausas naturais
          </Check>
          <Check checked={settings.addHesitations} disabled={off} onChange={(value) => update('addHesitations', value)}>
            Hesitações leves
          </Check>
          <Check
            checked={settings.addConversational}
            disabled={off}
            onChange={(value) => update('addConversational', value)}
          >
            Elementos conversacionais
          </Check>
        </div>
      </fieldset>
    </section>
  );
}

interface ProposalProps {
  text: string;
  onEdit: (text: string) => void;
  onApply: () => void;
  onDiscard: () => void;
}

export function TagProposalReview({ text, onEdit, onApply, onDiscard }: ProposalProps) {
  const count = countOfficialTags(text);
  return (
    <section
      aria-labelledby="emotiontts2-proposal-heading"
      className="flex flex-col gap-3 rounded-2xl border border-primary/40 bg-primary/5 p-4"
    >
      <h3 id="emotiontts2-proposal-heading" className="text-sm font-bold text-text">
        Revise as tags propostas
      </h3>
      <p className={fieldHelp}>
        {count === 1 ? '1 tag oficial destacada em laranja.' : `${count} tags oficiais destacadas em laranja.`}
        {' Edite a proposta para remover ou ajustar marcações; a transcrição original só muda ao aplicar.'}
      </p>
      <TaggedTextBox
        id="emotiontts2-proposal"
        label="Proposta editável com tags vocais"
        rows={5}
        value={text}
        onChange={onEdit}
        split={splitAngleTaggedText}
      />
      <div className="flex flex-wrap gap-2">
        <Button type="button" size="sm" onClick={onApply}>
          Aplicar tags à transcrição
        </Button>
        <Button type="button" size="sm" variant="outline" onClick={onDiscard}>
          Descartar proposta
        </Button>
      </div>
    </section>
  );
}

export function UndoTags({ onUndo }: { onUndo: () => void }) {
  return (
    <Button type="button" size="sm" variant="outline" className="self-start" onClick={onUndo}>
      <Undo2 className="size-4" aria-hidden="true" />
      Desfazer aplicação das tags
    </Button>
  );
}

export function HumanizedReview({
  text,
  onEdit,
  onDiscard,
}: {
  text: string;
  onEdit: (text: string) => void;
  onDiscard: () => void;
}) {
  return (
    <section
      aria-labelledby="emotiontts2-review-heading"
      className="flex flex-col gap-3 rounded-2xl border border-primary/40 bg-primary/5 p-4"
    >
      <h3 id="emotiontts2-review-heading" className="text-sm font-bold text-text">
        Revise a versão humanizada
      </h3>
      <p className={fieldHelp}>
        O áudio usará exatamente o texto abaixo; tags oficiais do Gemini 3.8 ficam destacadas em laranja. A transcrição
        original acima não será alterada.
      </p>
      <TaggedTextBox
        id="emotiontts2-review"
        label="Versão final que será narrada"
        rows={6}
        value={text}
        onChange={onEdit}
        split={splitAngleTaggedText}
      />
      <Button type="button" size="sm" variant="outline" className="self-start" onClick={onDiscard}>
        Descartar versão e preparar novamente
      </Button>
    </section>
  );
}
