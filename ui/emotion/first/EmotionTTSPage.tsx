import { ArrowLeft, LoaderCircle, Settings, Sparkles, Square, Wand2 } from 'lucide-react';
import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from 'react';

import { Button } from '../../components/Button';
import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import type { EmotionTtsForm, HumanizationOptions } from '../../gemini/speech/emotionTtsForm';
import { loadGeminiKeys } from '../../gemini/keys/geminiKeys';
import { countGraphemes } from '../../gemini/text/graphemes';
import { insertTextAtCursor, readClipboardText } from '../../lib/pasteText';
import { LiquidMetalButton } from '../../components/LiquidMetalButton';
import { LiquidMetalFrame } from '../../components/LiquidMetalFrame';
import { ThemeToggleButton } from '../../components/ThemeToggle';
import { Card, CardContent, CardDescription, CardHeader } from './Card';
import { DirectionSection, HumanizationControls, PasteButton, VoiceRow, type FieldUpdate } from './EmotionFormControls';
import { HistoryCard } from './HistoryCard';
import { releaseRecordUrls } from '../historyRecords';
import { isReviewValid } from '../humanizationReview';
import type { Notify, PageNotice } from '../pageNotice';
import { PageNoticeBox } from './PageNoticeBox';
import { downloadRecord } from '../recordDownload';
import { TaggedTextBox } from '../TaggedTextBox';
import { AnalysisProgress, CancelButton, ProposalSection, ReviewSection, UndoTagsButton } from './TagReviewPanels';
import { useEmotionJobs } from './useEmotionJobs';
import { useEmotionPersistence } from './useEmotionPersistence';
import { useHistoryPlayer } from './useHistoryPlayer';
import { useStoredAudioReady } from '../storedAudio';
import { emotionHistoryRules } from '../emotionTtsStorage';
import { currentProposal, undoableTags, type TagProposal } from '../tagProposal';
import { usePageEnd, usePageLife } from '../usePageLife';
import { useTagAnalysis } from '../useTagAnalysis';
import { emotionFormReducer, initialEmotionPageForm, taggedScriptOf } from './emotionPageForm';
import { scriptTagAnalysis } from './scriptTagAnalysis';
import { useHumanizationReview } from './useHumanizationReview';

export interface EmotionTTSPageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

const HUMANIZATION_FIELDS: ReadonlySet<keyof EmotionTtsForm> = new Set<keyof HumanizationOptions>([
  'enableHumanization',
  'enableCreativeAI',
  'creativityLevel',
  'addPauses',
  'addHesitations',
  'addConversational',
]);

const countFormat = new Intl.NumberFormat('pt-BR');

function KeyCard() {
  return (
    <div
      role="note"
      className="rounded-2xl border border-amber-500/50 bg-amber-500/10 px-5 py-4 text-sm leading-relaxed text-text"
    >
      <p className="font-bold">Configuração necessária</p>
      <p className="mt-1">
        {'Você precisa configurar pelo menos uma chave Gemini para usar esta ferramenta. Use o botão '}
        <strong>Configurar APIs</strong>
        {
          ' acima para acessar a página de configuração. Para processar múltiplos arquivos com estabilidade, priorize uma '
        }
        <strong>API paga</strong>
        {', pois o limite gratuito pode não dar conta. O app usa'}
        <strong> Gemini 3.1 Flash TTS</strong>
        {
          ' para a voz e um diretor de texto Gemini separado para analisar emoções. Chaves do mesmo projeto Google compartilham a mesma cota; o rodízio só aumenta folga quando as chaves pertencem a projetos com cotas separadas.'
        }
      </p>
    </div>
  );
}

function InfoCard({ icon, title, children }: { icon: string; title: string; children: ReactNode }) {
  return (
    <Card className="flex flex-col gap-2 p-5">
      <span className="text-2xl" aria-hidden="true">
        {icon}
      </span>
      <h3 className="font-bold text-text">{title}</h3>
      <p className="text-sm text-text-muted">{children}</p>
    </Card>
  );
}

// Read as one image named by its notice, not as the pill's words.
function QuotaChip() {
  return (
    <span
      className="inline-flex w-fit items-center gap-1 rounded-full border border-border bg-background/60 px-3 py-1 text-[11px] text-text-muted"
      title="Billing/pagamento e limites sao aplicados ao projeto Google Cloud, nao a cada API key. Varias chaves do mesmo projeto compartilham a mesma cota."
      role="img"
      aria-label="Aviso: billing e limites sao por projeto Google Cloud, nao por API key."
    >
      <span aria-hidden="true">⚠️</span>
      <span aria-hidden="true">Cotas por projeto, nao por chave.</span>
    </span>
  );
}

function ActionButton({
  eyebrow,
  label,
  icon,
  disabled,
  onClick,
}: {
  eyebrow: string;
  label: string;
  icon: ReactNode;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <LiquidMetalButton
      type="button"
      disabled={disabled}
      onClick={onClick}
      icon={icon}
      className="flex-1"
      contentClassName="justify-start px-5 py-3 disabled:opacity-60"
    >
      <span className="flex flex-col text-left">
        <span className="text-[10px] font-semibold tracking-wider uppercase opacity-80">{eyebrow}</span>
        <span>{label}</span>
      </span>
    </LiquidMetalButton>
  );
}

// The first emotion page: a script, a voice, an optional direction and
// humanization, spoken in segments that can be resumed and recreated.
export function EmotionTTSPage({ onBack, onOpenApiConfig }: EmotionTTSPageProps) {
  const life = usePageLife();
  const [state, dispatch] = useReducer(emotionFormReducer, undefined, initialEmotionPageForm);
  const { form } = state;
  const [notice, setNotice] = useState<PageNotice | null>(null);
  const [keysMissing, setKeysMissing] = useState(true);
  const [history, setHistory] = useState<CloudGenerationRecord[]>([]);
  const scriptRef = useRef<HTMLTextAreaElement>(null);
  const customRef = useRef<HTMLTextAreaElement>(null);

  const notify = useCallback<Notify>((type, message) => setNotice({ type, message }), []);
  const startAnalysis = useCallback(() => dispatch({ type: 'analysisStarted' }), []);
  const propose = useCallback((proposal: TagProposal) => dispatch({ type: 'tagsProposed', proposal }), []);
  const restoreForm = useCallback((restored: EmotionTtsForm) => dispatch({ type: 'formRestored', form: restored }), []);
  const review = useHumanizationReview({ life, notify });
  const analysis = useTagAnalysis({ life, profile: scriptTagAnalysis, notify, onStart: startAnalysis, propose });
  const player = useHistoryPlayer(history, setHistory, notify);
  const replaceRecord = useCallback(
    (from: CloudGenerationRecord, to: CloudGenerationRecord) =>
      setHistory((list) => list.map((each) => (each === from ? to : each))),
    [],
  );
  useStoredAudioReady(history, replaceRecord, emotionHistoryRules);
  const persistence = useEmotionPersistence({
    life,
    form,
    restoreForm,
    history,
    setHistory,
    review: review.review,
    setReview: review.setReview,
  });
  const jobs = useEmotionJobs({
    life,
    setHistory,
    notify,
    releasePlayer: player.release,
    stopSegmentPreview: player.stopSegmentPreview,
    lateSaver: persistence.lateSaver,
  });
  const isBusy = () => jobs.isRunning() || analysis.isAnalysing() || review.isPreparing();
  const busy = jobs.kind !== null || analysis.analysing || review.preparing;
  const validReview = isReviewValid(review.review, form) ? review.review : null;
  const proposal = currentProposal(taggedScriptOf(state));
  const canUndo = undoableTags(taggedScriptOf(state)) !== null;

  useEffect(() => {
    const page = life();
    loadGeminiKeys().then(
      (keys) => {
        if (!page.aborted) setKeysMissing(keys.length === 0);
      },
      (error: unknown) => console.error('Erro ao carregar chaves Gemini:', error),
    );
  }, [life]);
  usePageEnd(life, () => history.forEach(releaseRecordUrls));

  // What any change of the script costs: a running analysis or preparation,
  // the proposal and the reviewed version, each with its notice.
  const leaveScript = () => {
    const wasAnalysing = analysis.abort();
    const wasPreparing = review.abort();
    if (state.proposal) notify('info', 'O roteiro foi editado; a sugestão de análise anterior foi descartada.');
    else if (wasAnalysing)
      notify('warning', 'Análise cancelada porque o roteiro foi editado. Analise novamente para usar a versão atual.');
    else if (wasPreparing)
      notify('info', 'Preparação cancelada porque o roteiro mudou. Prepare novamente a versão humanizada.');
    review.clear();
  };

  const update: FieldUpdate = (field, value) => {
    if (field === 'text') {
      leaveScript();
    } else if (HUMANIZATION_FIELDS.has(field)) {
      if (review.abort())
        notify('info', 'Preparação cancelada porque os ajustes mudaram. Prepare novamente a versão humanizada.');
      review.clear();
    }
    dispatch({ type: 'fieldChanged', field, value });
  };

  // The box's own value is what its caret positions count in.
  const paste = async (box: HTMLTextAreaElement | null, field: 'text' | 'customDirectionPrompt') => {
    const text = await readClipboardText();
    if (text === null) notify('warning', 'Nao foi possivel acessar a area de transferencia. Use Ctrl+V.');
    else if (text === '') notify('warning', 'A area de transferencia esta vazia.');
    else insertTextAtCursor(box, box?.value ?? form[field], (value) => update(field, value), text);
  };

  const analyse = () => {
    if (!isBusy()) void analysis.analyse(form.text);
  };

  const generate = () => {
    if (isBusy()) return;
    if (form.text.trim() === '') return notify('warning', 'Digite o texto para gerar áudio.');
    if (form.voice === '') return notify('warning', 'Selecione uma voz.');
    if (form.enableHumanization && !validReview) return void review.prepare(form);
    setNotice(null);
    void jobs.generate(form, validReview ? validReview.text : form.text, validReview?.text);
  };

  const resetHumanization = () => {
    dispatch({ type: 'humanizationReset' });
    review.clear();
    notify('info', 'Ajustes de humanização redefinidos. O roteiro e a voz foram mantidos.');
  };

  const applyTags = () => {
    if (!state.proposal) return;
    if (!proposal) {
      dispatch({ type: 'proposalDiscarded' });
      notify('warning', 'O roteiro mudou. A sugestão foi descartada; analise novamente para preservar suas edições.');
      return;
    }
    leaveScript();
    dispatch({ type: 'tagsApplied' });
    notify('success', 'Tags aplicadas ao roteiro.');
  };

  const undoTags = () => {
    if (!state.applied) return;
    dispatch({ type: 'tagsUndone' });
    if (!canUndo) {
      notify(
        'warning',
        'O roteiro foi editado depois das tags. Para proteger essas edições, não foi possível desfazer automaticamente.',
      );
      return;
    }
    leaveScript();
    notify('info', 'A aplicação das tags foi desfeita.');
  };

  const download = (record: CloudGenerationRecord, format: 'wav' | 'mp3') =>
    void downloadRecord(record, format, notify);

  const mainLabel = review.preparing
    ? 'Preparando versão para revisão…'
    : !form.enableHumanization
      ? 'Gerar áudio com emoção'
      : validReview
        ? 'Gerar áudio com versão revisada'
        : 'Preparar e revisar roteiro';
  const plan = !form.enableHumanization
    ? 'preservará as palavras do roteiro'
    : validReview
      ? 'usará a versão humanizada revisada'
      : 'preparará uma versão para revisar primeiro';
  const summary = [
    form.voice || 'selecione uma voz',
    form.model,
    form.directionPromptId === 'none' ? 'sem direção adicional' : 'com direção vocal',
    plan,
  ].join(' · ');
  const cancelLabel =
    jobs.kind === 'resume' ? 'Cancelar retomada' : jobs.kind === 'segment' ? 'Cancelar recriação' : 'Parar geração';

  return (
    <div className="relative min-h-screen overflow-clip bg-gradient-to-br from-background via-background to-primary/10 font-sans text-text">
      <div
        aria-hidden="true"
        className="pointer-events-none absolute -top-32 -left-24 size-96 rounded-full bg-primary/20 blur-3xl"
      />
      <div
        aria-hidden="true"
        className="pointer-events-none absolute top-1/3 -right-24 size-80 rounded-full bg-info/15 blur-3xl"
      />
      <div
        aria-hidden="true"
        className="pointer-events-none absolute bottom-0 left-1/3 size-96 rounded-full bg-success/10 blur-3xl"
      />
      <main className="relative mx-auto flex w-full max-w-5xl flex-col gap-6 px-4 py-8 sm:px-6">
        <LiquidMetalFrame contentClassName="flex flex-col gap-4 p-6">
          <p className="text-xs font-semibold tracking-wider text-primary uppercase">
            05 Voz &amp; IA Multimodal · EmotionTTS
          </p>
          <h1 className="text-2xl font-bold tracking-tight text-text sm:text-3xl">
            Emotion TTS — Texto para voz com emoções
          </h1>
          <p className="text-sm text-text-muted">
            Use a 1.0 para analisar o roteiro e revisar tags sugeridas, com humanização opcional. Para vozes Gemini 3.8
            e direção vocal separada, abra a 2.0.
          </p>
          <div className="flex flex-wrap items-center gap-2">
            <Button type="button" variant="ghost" onClick={onBack}>
              <ArrowLeft className="size-4" aria-hidden="true" />
              Voltar ao menu
            </Button>
            <LiquidMetalButton
              type="button"
              onClick={onOpenApiConfig}
              icon={<Settings className="size-4" aria-hidden="true" />}
              contentClassName="px-4 py-2 text-xs"
            >
              Configurar APIs
            </LiquidMetalButton>
            <ThemeToggleButton />
          </div>
        </LiquidMetalFrame>

        {persistence.storageAlert && (
          <p role="alert" className="rounded-2xl border border-red-500/50 bg-red-500/10 px-5 py-3 text-sm text-text">
            {persistence.storageAlert}
          </p>
        )}

        {keysMissing && <KeyCard />}

        <LiquidMetalFrame contentClassName="p-0">
          <Card className="border-0">
            <CardHeader>
              <h2 className="text-lg font-bold text-text">Texto e Emoções</h2>
              <CardDescription>
                Escreva o roteiro, selecione a voz e revise qualquer adaptação antes da síntese.
              </CardDescription>
            </CardHeader>
            <CardContent>
              {!persistence.restored && (
                <p role="status" aria-live="polite" className="mb-4 text-sm text-text-muted">
                  Restaurando seu roteiro, ajustes e histórico locais…
                </p>
              )}
              <fieldset disabled={!persistence.restored} className="flex min-w-0 flex-col gap-5">
                <div className="flex flex-col gap-2">
                  <div className="flex flex-wrap items-center justify-between gap-2">
                    <label htmlFor="emotiontts-transcript" className="text-sm font-semibold text-text">
                      Texto
                    </label>
                    <div className="flex items-center gap-2">
                      <span
                        id="emotiontts-character-count"
                        aria-label="Quantidade de caracteres"
                        aria-live="off"
                        className="text-xs text-text-muted tabular-nums"
                      >
                        {`${countFormat.format(countGraphemes(form.text))} caracteres`}
                      </span>
                      <PasteButton
                        title="Colar texto da area de transferencia"
                        onPaste={() => void paste(scriptRef.current, 'text')}
                      />
                    </div>
                  </div>
                  <TaggedTextBox
                    id="emotiontts-transcript"
                    textareaRef={scriptRef}
                    rows={8}
                    value={form.text}
                    onChange={(value) => update('text', value)}
                    placeholder="Cole o roteiro para narrar com emoções e humanização..."
                    describedBy="emotiontts-character-count emotiontts-tag-help"
                  />
                  <p id="emotiontts-tag-help" className="text-xs text-text-muted">
                    <strong>Emoção:</strong>
                    {' reação ou sentimento · '}
                    <strong>Hesitação:</strong>
                    {' pausa de fala · '}
                    <strong>Ritmo:</strong>
                    {' pausa e cadência · '}
                    <strong>Estilo:</strong>
                    {' direção de interpretação'}
                  </p>
                </div>

                <VoiceRow
                  form={form}
                  update={update}
                  previewVoice={player.previewVoice}
                  onPreview={player.toggleVoicePreview}
                />
                <DirectionSection
                  form={form}
                  update={update}
                  customRef={customRef}
                  onPasteCustom={() => void paste(customRef.current, 'customDirectionPrompt')}
                />
                <HumanizationControls form={form} update={update} busy={busy} onReset={resetHumanization} />

                {validReview && (
                  <ReviewSection
                    text={validReview.text}
                    onEdit={review.editText}
                    busy={busy}
                    onDiscard={review.clear}
                  />
                )}

                <p
                  aria-label="Resumo da geração"
                  className="text-sm text-text-muted"
                >{`Na próxima geração: ${summary}.`}</p>

                <div className="flex flex-col gap-3 sm:flex-row">
                  <ActionButton
                    eyebrow="Diretor de texto com IA"
                    label={analysis.analysing ? 'Analisando texto…' : 'Analisar texto e propor tags'}
                    icon={<Wand2 className="size-5" aria-hidden="true" />}
                    disabled={busy}
                    onClick={analyse}
                  />
                  <ActionButton
                    eyebrow="Ação principal"
                    label={mainLabel}
                    icon={
                      jobs.kind || review.preparing ? (
                        <LoaderCircle className="size-5 animate-spin" aria-hidden="true" />
                      ) : (
                        <Sparkles className="size-5" aria-hidden="true" />
                      )
                    }
                    disabled={busy}
                    onClick={generate}
                  />
                  {jobs.kind && (
                    <ActionButton
                      eyebrow="Interromper"
                      label={cancelLabel}
                      icon={<Square className="size-5" aria-hidden="true" />}
                      onClick={jobs.cancel}
                    />
                  )}
                </div>

                {review.preparing && <CancelButton onClick={review.cancel}>Cancelar preparação</CancelButton>}
                {analysis.progress && (
                  <AnalysisProgress
                    current={analysis.progress.current}
                    total={analysis.progress.total}
                    onCancel={analysis.cancel}
                  />
                )}
                {proposal && (
                  <ProposalSection
                    text={proposal.text}
                    onEdit={(text) => dispatch({ type: 'proposalEdited', text })}
                    onApply={applyTags}
                    onDiscard={() => dispatch({ type: 'proposalDiscarded' })}
                  />
                )}
                {canUndo && <UndoTagsButton onUndo={undoTags} />}

                <PageNoticeBox notice={notice} />
                <QuotaChip />
              </fieldset>
            </CardContent>
          </Card>
        </LiquidMetalFrame>

        <HistoryCard
          history={history}
          player={player}
          jobRunning={jobs.kind !== null}
          recreating={jobs.recreating}
          onResume={(record) => void jobs.resume(record)}
          onRecreate={(record, index) => void jobs.recreate(record, index)}
          onDownload={download}
        />

        <div className="grid gap-4 md:grid-cols-3">
          <InfoCard icon="🧠" title="Humanização Criativa">
            IA aplica pausas, hesitações e conectivos naturais mantendo 100% do texto com Modo Seguro.
          </InfoCard>
          <InfoCard icon="⚡" title="Performance otimizada">
            Processamento paralelo, chunking e filas do blueprint original; chaves gerenciadas no painel global.
          </InfoCard>
          <InfoCard icon="🎭" title="Liberdade criativa">
            Modelos Gemini TTS com vozes dedicadas. Controle fino de criatividade e presets como inspiração.
          </InfoCard>
        </div>
      </main>
    </div>
  );
}
