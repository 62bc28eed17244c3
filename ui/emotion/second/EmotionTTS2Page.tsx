import { ArrowLeft, ClipboardPaste, LoaderCircle, Settings, Sparkles, X } from 'lucide-react';
import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';

import { Button } from '../../components/Button';
import type { CloudGenerationRecord } from '../../gemini/speech/cloudGenerationRecord';
import { humanizationSettingsSignature, isSameSourceText } from '../../gemini/speech/emotionTtsForm';
import { countGraphemes } from '../../gemini/text/graphemes';
import { insertTextAtCursor, readClipboardText } from '../../lib/pasteText';
import { LiquidMetalButton } from '../../components/LiquidMetalButton';
import { LiquidMetalFrame } from '../../components/LiquidMetalFrame';
import { OutsideName } from '../../components/OutsideName';
import { ThemeToggleButton } from '../../components/ThemeToggle';
import { errorText } from '../../lib/errorText';
import { AudioHistory2Section } from './AudioHistory2Section';
import { favoriteKey, toggleFavoriteVoice, type FavoriteVoice } from './emotion2Favorites';
import { downloadEmotion2Record } from './emotion2RecordDownload';
import { CUSTOM_DIRECTION_LIMIT, isValidVoiceId } from './emotion2Settings';
import { projectIndexFor, selectedVoiceOf, voiceChoiceGroups, voiceIdOf } from './emotion2VoiceChoice';
import {
  DirectionBlock,
  HumanizationBlock,
  HumanizedReview,
  PriceBlock,
  TagPalette,
  TagProposalReview,
  UndoTags,
  type SettingsUpdate,
} from './Emotion2FormSections';
import { Emotion2VoiceField } from './Emotion2VoiceField';
import { releaseRecordUrls } from '../historyRecords';
import { insertAngleTag, splitAngleTaggedText } from '../../gemini/text/officialTags';
import type { AudioFormat } from '../recordDownload';
import { TaggedTextBox } from '../TaggedTextBox';
import type { Notify } from '../pageNotice';
import { currentProposal, undoableTags, type TagProposal } from '../tagProposal';
import { usePageEnd, usePageLife } from '../usePageLife';
import { useTagAnalysis } from '../useTagAnalysis';
import { taggedTranscriptOf } from './emotion2PageForm';
import { ANALYSIS_LABEL, transcriptTagAnalysis } from './transcriptTagAnalysis';
import { useEmotion2Jobs, type SlotProgress } from './useEmotion2Jobs';
import { useEmotion2Persistence } from './useEmotion2Persistence';
import { useVoiceCatalogue } from './useVoiceCatalogue';
import { useVoiceSamples } from './useVoiceSamples';
import { VoiceLibraryPanel } from './VoiceLibraryPanel';

export interface EmotionTTS2PageProps {
  onBack: () => void;
  onOpenApiConfig: () => void;
}

const countFormat = new Intl.NumberFormat('pt-BR');
const progressText = (progress: SlotProgress | null) =>
  progress ? `${progress.label}: ${progress.current}/${progress.total}` : '';

// The second emotion page: a literal transcript with angle-bracket tags,
// spoken by a 3.8 model with a short direction style beside it.
export function EmotionTTS2Page({ onBack, onOpenApiConfig }: EmotionTTS2PageProps) {
  const life = usePageLife();
  const stored = useEmotion2Persistence(life);
  const { form, dispatch, favorites, setFavorites, review, setReview, history, setHistory } = stored;
  const { settings, transcript } = form;
  const editorRef = useRef<HTMLTextAreaElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const openLibraryRef = useRef<HTMLButtonElement>(null);
  const [clipboardFeedback, setClipboardFeedback] = useState('');
  const [libraryOpen, setLibraryOpen] = useState(false);
  const [analysisMessage, setAnalysisMessage] = useState('');

  const jobs = useEmotion2Jobs({ life, setHistory, saveAfterClose: stored.saveAfterClose, setReview });
  const { setError: setGenerationError } = jobs;
  const showAnalysisMessage = useCallback<Notify>((_, message) => setAnalysisMessage(message), []);
  const clearGenerationError = useCallback(() => setGenerationError(''), [setGenerationError]);
  const propose = useCallback((proposal: TagProposal) => dispatch({ type: 'tagsProposed', proposal }), [dispatch]);
  const analysis = useTagAnalysis({
    life,
    profile: transcriptTagAnalysis,
    notify: showAnalysisMessage,
    onStart: clearGenerationError,
    propose,
  });
  const isBusy = () => jobs.isGenerating() || analysis.isAnalysing() || jobs.isPreparing();
  const busy = jobs.generating || analysis.analysing || jobs.preparing;

  // the panel's one error line: the last failure of the catalogue or of a sample
  const [libraryError, setLibraryError] = useState('');
  const samples = useVoiceSamples({
    life,
    settings,
    setFavorites,
    setError: setLibraryError,
    setStorageNotice: stored.setStorageNotice,
  });
  const { closePreview } = samples;
  const closeShownPreview = useCallback(() => closePreview(true), [closePreview]);
  const catalogue = useVoiceCatalogue({
    life,
    settings,
    dispatch,
    setError: setLibraryError,
    closePreview: closeShownPreview,
  });

  usePageEnd(life, () => history.records.forEach(releaseRecordUrls));

  const sources = { catalogue: catalogue.voices, favorites, cache: samples.cache };
  const selected = selectedVoiceOf(settings, sources);
  const reviewInForce =
    review &&
    isSameSourceText(review.sourceText, transcript) &&
    review.settingsSignature === humanizationSettingsSignature(settings)
      ? review
      : null;

  const update: SettingsUpdate = (field, value) => dispatch({ type: 'settingChanged', field, value });

  // What any change of the transcript costs: a running analysis or
  // preparation, the reviewed version and the lines about them.
  const leaveTranscript = () => {
    const wasAnalysing = analysis.abort();
    const wasPreparing = jobs.abortPreparation();
    setReview(null);
    setClipboardFeedback('');
    setAnalysisMessage(
      wasAnalysing
        ? 'Análise cancelada porque a transcrição foi editada. Analise novamente para revisar a versão atual.'
        : wasPreparing
          ? 'Preparação cancelada porque a transcrição mudou. Prepare novamente a versão humanizada.'
          : '',
    );
    if (wasPreparing) jobs.clearProgress();
  };

  const changeTranscript = (text: string) => {
    leaveTranscript();
    dispatch({ type: 'transcriptEdited', text });
    stored.saveDraft(text);
  };

  // The editor's own value is what its caret positions count in.
  const paste = async () => {
    const text = await readClipboardText();
    if (text === null) setClipboardFeedback('Não foi possível acessar a área de transferência. Tente Ctrl+V no campo.');
    else if (text === '') setClipboardFeedback('A área de transferência está vazia.');
    else {
      setClipboardFeedback('');
      const editor = editorRef.current;
      insertTextAtCursor(editor, editor?.value ?? transcript, changeTranscript, text);
    }
  };

  const insertTag = (name: string) => {
    const editor = editorRef.current;
    const end = editor?.selectionEnd ?? transcript.length;
    const inserted = insertAngleTag(transcript, editor?.selectionStart ?? end, end, name);
    changeTranscript(inserted.value);
    requestAnimationFrame(() => {
      editor?.focus();
      editor?.setSelectionRange(inserted.selectionStart, inserted.selectionEnd);
    });
  };

  const proposal = currentProposal(taggedTranscriptOf(form));
  const applied = undoableTags(taggedTranscriptOf(form));

  const applyTags = () => {
    if (!proposal) return;
    leaveTranscript();
    dispatch({ type: 'tagsApplied' });
    stored.saveDraft(proposal.text);
    setAnalysisMessage('Tags aplicadas. Você pode desfazer enquanto não editar a transcrição.');
  };

  const discardProposal = () => {
    dispatch({ type: 'proposalDiscarded' });
    setAnalysisMessage('Proposta descartada. A transcrição original foi mantida.');
  };

  const undoTags = () => {
    if (!applied) return;
    leaveTranscript();
    dispatch({ type: 'tagsUndone' });
    stored.saveDraft(applied.sourceText);
    setAnalysisMessage('Aplicação das tags desfeita.');
  };

  const analyse = () => {
    if (!isBusy()) void analysis.analyse(transcript);
  };

  const generate = () => {
    if (isBusy() || !stored.historyLoaded) return;
    if (transcript.trim() === '') return jobs.setError('Digite a transcrição antes de gerar o áudio.');
    if (settings.voice === 'custom' && !isValidVoiceId(settings.customVoiceId.trim()))
      return jobs.setError('Informe um nome ou ID de voz válido da biblioteca Gemini.');
    if (
      settings.directionPromptId === 'custom' &&
      settings.customDirectionPrompt.trim().length > CUSTOM_DIRECTION_LIMIT
    ) {
      return jobs.setError('Para o Gemini 3.8, reduza a direção personalizada para no máximo 600 caracteres.');
    }
    const voiceId = voiceIdOf(settings);
    if (settings.enableHumanization && !reviewInForce) return void jobs.prepare(transcript, settings, voiceId);
    void jobs.generate({
      transcript,
      settings,
      voiceId,
      projectIndex: projectIndexFor(voiceId, settings),
      preparedText: reviewInForce?.text,
    });
  };

  const toggleFavorite = (favorite: FavoriteVoice) => setFavorites((list) => toggleFavoriteVoice(list, favorite));
  const selectedFavorite: FavoriteVoice = {
    id: selected.id,
    label: selected.label,
    languageCode: selected.languageCode,
    projectIndex: selected.projectIndex,
  };
  const isFavorite = favorites.some((favorite) => favoriteKey(favorite) === favoriteKey(selectedFavorite));

  const openLibrary = () => {
    setLibraryOpen(true);
    requestAnimationFrame(() => searchRef.current?.focus());
  };
  // An opening before the stored keys are read waits for them.
  const loadOnOpen = useEffectEvent(() => catalogue.loadOnOpen());
  useEffect(() => {
    if (libraryOpen && catalogue.keysRead) loadOnOpen();
  }, [libraryOpen, catalogue.keysRead]);
  const toggleLibrary = () => {
    if (!libraryOpen) return openLibrary();
    setLibraryOpen(false);
    requestAnimationFrame(() => openLibraryRef.current?.focus());
  };

  const download = (record: CloudGenerationRecord, format: AudioFormat) =>
    void downloadEmotion2Record(record, format).catch((caught: unknown) =>
      jobs.setError(errorText(caught, 'Não foi possível baixar o áudio.')),
    );

  const remove = (record: CloudGenerationRecord) => {
    if (!window.confirm('Excluir este áudio do histórico local? Esta ação não pode ser desfeita.')) return;
    releaseRecordUrls(record);
    setHistory((state) => {
      const projects = new Map(state.projects);
      projects.delete(record.id);
      return { records: state.records.filter((each) => each.id !== record.id), projects };
    });
  };

  const plan = !settings.enableHumanization
    ? 'preservará as palavras da transcrição'
    : reviewInForce
      ? 'usará a versão humanizada revisada'
      : 'preparará uma versão para revisar primeiro';
  const summaryTail = [
    settings.model,
    settings.directionPromptId === 'none' ? 'sem direção adicional' : 'com direção vocal',
    plan,
  ].join(' · ');
  const mainLabel = jobs.preparing
    ? 'Preparando versão para revisar...'
    : settings.enableHumanization && !reviewInForce
      ? 'Preparar e revisar transcrição'
      : 'Gerar áudio com emoção';
  const analysisStatus =
    analysisMessage || (analysis.progress ? progressText({ ...analysis.progress, label: ANALYSIS_LABEL }) : '');
  const generationStatus = progressText(jobs.progress);

  return (
    <div className="relative min-h-screen overflow-clip bg-gradient-to-br from-background via-background to-primary/10 font-sans text-text">
      <main className="relative mx-auto flex w-full max-w-5xl flex-col gap-6 px-4 py-8 sm:px-6">
        <LiquidMetalFrame contentClassName="flex flex-col gap-4 p-6">
          <h1 className="text-2xl font-bold tracking-tight text-text sm:text-3xl">Emotion TTS 2.0</h1>
          <p className="text-sm text-text-muted">
            Use a 2.0 para vozes Gemini 3.8 e direção vocal separada. A análise sugere tags sem trocar palavras; a
            humanização é opcional e revisável.
          </p>
          <div className="flex flex-wrap items-center gap-2">
            <Button type="button" variant="ghost" onClick={onBack}>
              <ArrowLeft className="size-4" aria-hidden="true" />
              {' Menu'}
            </Button>
            <LiquidMetalButton
              type="button"
              onClick={onOpenApiConfig}
              icon={<Settings className="size-4" aria-hidden="true" />}
              contentClassName="px-4 py-2 text-xs"
            >
              {' Configurar APIs'}
            </LiquidMetalButton>
            <ThemeToggleButton />
          </div>
        </LiquidMetalFrame>

        <VoiceLibraryPanel
          open={libraryOpen}
          onToggle={toggleLibrary}
          searchRef={searchRef}
          settings={settings}
          favorites={favorites}
          onToggleFavorite={toggleFavorite}
          catalogue={catalogue}
          samples={samples}
          error={libraryError}
        />

        <section
          aria-label="Criar áudio com emoção"
          className="flex flex-col gap-5 rounded-2xl border border-border bg-surface p-5"
        >
          <div className="flex flex-col gap-1">
            <h2 className="text-lg font-bold text-text">Roteiro e geração</h2>
            <p className="text-sm text-text-muted">
              Escreva, revise a interpretação e só então gere o áudio. O rascunho permanece salvo neste dispositivo.
            </p>
          </div>

          <div className="flex flex-col gap-2">
            <div className="flex flex-wrap items-center justify-between gap-2">
              <label htmlFor="emotiontts2-transcript" className="text-sm font-semibold text-text">
                Transcrição
              </label>
              <div className="flex items-center gap-2">
                <span aria-label="Quantidade de caracteres" className="text-xs text-text-muted tabular-nums">
                  {`${countFormat.format(countGraphemes(transcript))} caracteres`}
                </span>
                <Button
                  type="button"
                  size="sm"
                  variant="outline"
                  title="Colar texto da área de transferência"
                  aria-label="Colar texto da área de transferência na transcrição"
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => void paste()}
                >
                  <ClipboardPaste className="size-4" aria-hidden="true" />
                  Colar
                </Button>
              </div>
            </div>
            <TaggedTextBox
              id="emotiontts2-transcript"
              textareaRef={editorRef}
              rows={8}
              value={transcript}
              onChange={changeTranscript}
              split={splitAngleTaggedText}
              placeholder="Escreva aqui exatamente o que deve ser falado. Ex.: Eu voltei... <short pause> finalmente!"
              describedBy="emotiontts2-transcript-help"
            />
            <p id="emotiontts2-transcript-help" className="text-xs text-text-muted">
              O texto é lido literalmente. No Gemini 3.8, use tags pontuais em inglês no formato &lt;...&gt;; as tags
              oficiais ficam destacadas em laranja. Emoção e ritmo sustentados ficam na Direção Avançada. Roteiros
              longos são divididos em etapas que podem ser recriadas.
            </p>
            {clipboardFeedback && (
              <p role="status" className="text-xs text-text">
                {clipboardFeedback}
              </p>
            )}
          </div>

          <Emotion2VoiceField
            settings={settings}
            update={update}
            groups={voiceChoiceGroups(settings, sources, catalogue.language)}
            selectedLabel={selected.label}
            catalogueCount={catalogue.voices.length}
            canFavorite={selected.id !== '' && isValidVoiceId(selected.id)}
            isFavorite={isFavorite}
            onToggleFavorite={() => toggleFavorite(selectedFavorite)}
            onOpenLibrary={openLibrary}
            openLibraryRef={openLibraryRef}
          />

          <PriceBlock />

          <div className="flex flex-col gap-2">
            <div className="flex flex-wrap items-center gap-2">
              <Button type="button" variant="secondary" disabled={busy} onClick={analyse}>
                {analysis.analysing ? (
                  <LoaderCircle className="size-4 animate-spin" aria-hidden="true" />
                ) : (
                  <Sparkles className="size-4" aria-hidden="true" />
                )}
                {analysis.analysing ? 'Analisando texto...' : 'Analisar texto e adicionar tags'}
              </Button>
              {analysis.analysing && (
                <Button type="button" size="sm" variant="outline" onClick={analysis.cancel}>
                  <X className="size-4" aria-hidden="true" />
                  Cancelar análise
                </Button>
              )}
            </div>
            <p className="text-xs text-text-muted">
              Usa Gemini 3.5 Flash-Lite para identificar reações e pausas que façam sentido. A voz só é gerada depois,
              pelo modelo 3.8 escolhido.
            </p>
            {analysisStatus && (
              <p
                role="status"
                aria-label="Estado da análise"
                className="rounded-xl border border-info/50 bg-info/10 px-4 py-2 text-sm text-text"
              >
                {analysisStatus}
              </p>
            )}
            {proposal && (
              <TagProposalReview
                text={proposal.text}
                onEdit={(text) => dispatch({ type: 'proposalEdited', text })}
                onApply={applyTags}
                onDiscard={discardProposal}
              />
            )}
            {applied && <UndoTags onUndo={undoTags} />}
          </div>

          <TagPalette disabled={busy} onInsert={insertTag} />
          <DirectionBlock settings={settings} update={update} busy={busy} />
          <HumanizationBlock settings={settings} update={update} busy={busy} />
          {reviewInForce && (
            <HumanizedReview
              text={reviewInForce.text}
              onEdit={(text) => setReview({ ...reviewInForce, text })}
              onDiscard={() => setReview(null)}
            />
          )}

          <p aria-label="Resumo da geração" className="text-sm text-text-muted">
            {'Na próxima geração: '}
            <OutsideName>{selected.label}</OutsideName>
            {` · ${summaryTail}.`}
          </p>
          <div className="flex flex-wrap items-center gap-2">
            <LiquidMetalButton
              type="button"
              disabled={busy || !stored.historyLoaded}
              onClick={generate}
              icon={
                jobs.generating || jobs.preparing ? (
                  <LoaderCircle className="size-5 animate-spin" aria-hidden="true" />
                ) : (
                  <Sparkles className="size-5" aria-hidden="true" />
                )
              }
              contentClassName="px-5 py-3"
            >
              {mainLabel}
            </LiquidMetalButton>
            {jobs.generating && (
              <Button type="button" variant="outline" onClick={jobs.cancel}>
                <X className="size-4" aria-hidden="true" />
                Cancelar
              </Button>
            )}
            {jobs.preparing && (
              <Button type="button" variant="outline" onClick={jobs.cancelPreparation}>
                <X className="size-4" aria-hidden="true" />
                Cancelar preparação
              </Button>
            )}
          </div>
          {jobs.error ? (
            <p role="alert" className="rounded-xl border border-red-500/50 bg-red-500/10 px-4 py-3 text-sm text-text">
              {jobs.error}
            </p>
          ) : (
            generationStatus && (
              <p
                role="status"
                aria-label="Estado da geração"
                className="rounded-xl border border-info/50 bg-info/10 px-4 py-3 text-sm text-text"
              >
                {generationStatus}
              </p>
            )
          )}
          <p className="text-xs text-text-muted">
            Ambos os modelos têm nível gratuito, sujeito às cotas do projeto. O app troca a chave a cada geração com voz
            pública. Chaves do mesmo projeto Google compartilham a cota.
          </p>
        </section>

        <AudioHistory2Section
          records={history.records}
          storageNotice={stored.storageNotice}
          generating={jobs.generating}
          onDownload={download}
          onDelete={remove}
          onResume={(record) => void jobs.resume(record, history.projects.get(record.id))}
          onRecreate={(record, index) => void jobs.recreate(record, index, history.projects.get(record.id))}
        />
      </main>
    </div>
  );
}
