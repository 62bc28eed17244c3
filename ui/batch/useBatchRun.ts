// The batch page's one operation at a time: a run over the scripts, the
// resume of a partial result, or one chunk made again. Only the current
// operation writes status, progress and results, so one that was stopped and
// finishes late cannot overwrite what came after it; leaving the page stops
// the operation, which would otherwise keep spending the user's quota unseen.

import { useCallback, useEffect, useRef, useState } from 'react';

import { errorText } from '../lib/errorText';
import { BatchAudioGenerator } from './batchAudioGenerator';
import { BATCH_CONFIG } from './batchConfig';
import {
  BATCH_STATUS,
  encodeResultAudio,
  joinedDuration,
  joinSegments,
  resultFileName,
  segmentsOf,
  type BatchFormat,
  type BatchResult,
  type EncodedAudio,
} from './batchResults';
import { loadGeminiKeys, nextGeminiKey, onGeminiKeysSaved } from '../gemini/keys/geminiKeys';
import { geminiTtsPreviewModel } from '../gemini/geminiSpeech';
import type { ScriptFile } from './scriptFiles';

const ATTEMPTS = BATCH_CONFIG.AUDIO.RETRY_ATTEMPTS;
export const PARTIAL_STATUS =
  'Alguns roteiros ficaram parciais. Retome-os da etapa indicada sem refazer as anteriores.';

export interface BatchRunChoices {
  files: readonly ScriptFile[];
  voice: string;
  format: BatchFormat;
  direction: string;
}

export interface RegeneratingMark {
  result: number;
  segment: number;
}

export interface BatchRun {
  keys: string[];
  results: BatchResult[];
  busy: boolean;
  progress: number;
  status: string;
  // a result kept as WAV because its MP3 could not be made
  notice: string;
  currentFile?: string;
  currentChunk?: number;
  totalChunks?: number;
  regenerating: RegeneratingMark | null;
  start: (choices: BatchRunChoices) => Promise<void>;
  stop: () => void;
  resume: (position: number) => Promise<void>;
  regenerate: (position: number, index: number) => Promise<void>;
  setStatus: (status: string) => void;
}

const mp3Notice = (audio: EncodedAudio) =>
  audio.mp3Failed ? `A conversão para MP3 falhou; ${audio.fileName} foi mantido como WAV.` : '';

export function useBatchRun(): BatchRun {
  const [keys, setKeys] = useState<string[]>([]);
  const [results, setResultsState] = useState<BatchResult[]>([]);
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState(0);
  const [status, setStatus] = useState<string>(BATCH_STATUS.WAITING);
  const [notice, setNotice] = useState('');
  const [chunk, setChunk] = useState<{ file?: string; current?: number; total?: number }>({});
  const [regenerating, setRegenerating] = useState<RegeneratingMark | null>(null);
  const current = useRef<AbortController | null>(null);
  const resultsRef = useRef<BatchResult[]>([]);

  const setResults = useCallback((list: BatchResult[]) => {
    resultsRef.current = list;
    setResultsState(list);
  }, []);

  useEffect(() => {
    let open = true;
    loadGeminiKeys().then(
      (list) => open && setKeys(list),
      (error: unknown) => console.error('Não foi possível ler as chaves Gemini:', error),
    );
    const stopListening = onGeminiKeysSaved((list) => open && setKeys(list));
    return () => {
      open = false;
      stopListening();
      current.current?.abort();
      current.current = null;
    };
  }, []);

  // A fresh operation: the one before is aborted and can no longer write.
  const begin = useCallback(() => {
    const controller = new AbortController();
    current.current?.abort();
    current.current = controller;
    setBusy(true);
    setNotice('');
    const mine = () => current.current === controller;
    const finish = () => {
      if (!mine()) return;
      current.current = null;
      setBusy(false);
    };
    return { signal: controller.signal, mine, live: () => mine() && !controller.signal.aborted, finish };
  }, []);

  const start = useCallback(
    async ({ files, voice, format, direction }: BatchRunChoices) => {
      const op = begin();
      const generator = BatchAudioGenerator.getInstance();
      const total = files.length;
      const list: BatchResult[] = [];
      setProgress(0);
      setResults([]);
      setStatus(BATCH_STATUS.PROCESSING);
      let cancelled = false;
      try {
        for (let s = 0; s < total; s += 1) {
          const file = files[s];
          if (op.signal.aborted) {
            cancelled = true;
            break;
          }
          setChunk({ file: file.name });
          setStatus(`Gerando áudio para: ${file.name}`);
          const onProgress = (n: number, m: number, attempts?: number) => {
            if (!op.live()) return;
            setChunk({ file: file.name, current: n, total: m });
            setProgress(((s + n / m) / total) * 100);
            setStatus(
              attempts === undefined
                ? `Gerando áudio para: ${file.name} (chunk ${n}/${m})`
                : `Gerando áudio para: ${file.name} (chunk ${n}/${m}, tentativa ${attempts + 1}/${ATTEMPTS})`,
            );
          };
          const generation = await generator.generateAudioForFile(
            file.content,
            nextGeminiKey,
            voice,
            geminiTtsPreviewModel,
            direction,
            onProgress,
            op.signal,
          );
          if (op.signal.aborted || !generation) {
            cancelled = true;
            break;
          }
          const audio = await encodeResultAudio(generation.audioData, resultFileName(file.name, format), op.signal);
          if (!op.live()) {
            cancelled = true;
            break;
          }
          list.push({
            fileName: audio.fileName,
            audioBlob: audio.blob,
            duration: generation.duration,
            voice,
            model: geminiTtsPreviewModel,
            emotionPrompt: direction,
            ...(generation.recovery ? { recovery: generation.recovery } : {}),
            segments: segmentsOf(generation.chunks),
          });
          if (audio.mp3Failed) setNotice(mp3Notice(audio));
          setResults([...list]);
          setProgress(((s + 1) / total) * 100);
        }
        if (op.mine())
          setStatus(
            cancelled
              ? BATCH_STATUS.CANCELLED
              : list.some((result) => result.recovery)
                ? PARTIAL_STATUS
                : BATCH_STATUS.COMPLETED,
          );
      } catch (error) {
        if (!op.mine()) return;
        if (op.signal.aborted) setStatus(BATCH_STATUS.CANCELLED);
        else {
          console.error('Falha na geração em lote:', error);
          setStatus(`${BATCH_STATUS.ERROR}: ${errorText(error, 'Erro desconhecido')}`);
        }
      } finally {
        op.finish();
      }
    },
    [begin, setResults],
  );

  const stop = useCallback(() => {
    if (!current.current) return;
    current.current.abort();
    current.current = null;
    setStatus(BATCH_STATUS.CANCELLED);
    setBusy(false);
  }, []);

  const resume = useCallback(
    async (position: number) => {
      const result = resultsRef.current[position];
      const recovery = result?.recovery;
      if (!recovery || current.current) return;
      const op = begin();
      const plan = recovery.chunkPlan.length;
      const name = result.fileName;
      setChunk({ file: name, current: recovery.failedChunkIndex, total: plan });
      setStatus(`Retomando ${name} na etapa ${recovery.failedChunkIndex + 1}/${plan}`);
      const onProgress = (n: number, m: number, attempts?: number) => {
        if (!op.live()) return;
        setChunk({ file: name, current: n, total: m });
        setProgress((n / m) * 100);
        setStatus(
          attempts === undefined
            ? `Retomando ${name}: etapa ${n}/${m}`
            : `Retomando ${name}: etapa ${n}/${m}, tentativa ${attempts + 1}/${ATTEMPTS}`,
        );
      };
      try {
        const generation = await BatchAudioGenerator.getInstance().resumeAudioForFile(
          result.segments,
          recovery,
          nextGeminiKey,
          result.voice,
          result.model,
          result.emotionPrompt,
          onProgress,
          op.signal,
        );
        if (!op.mine()) return;
        if (op.signal.aborted || !generation) {
          setStatus(BATCH_STATUS.CANCELLED);
          return;
        }
        // a resume that made no new step keeps the result and says why
        if (generation.recovery && generation.recovery.failedChunkIndex === recovery.failedChunkIndex) {
          setResults(
            resultsRef.current.map((entry, at) =>
              at === position ? { ...entry, recovery: generation.recovery } : entry,
            ),
          );
          setStatus(`Não foi possível retomar ${name}: ${generation.recovery.errorMessage}`);
          return;
        }
        const audio = await encodeResultAudio(generation.audioData, name, op.signal);
        if (!op.live()) return;
        const updated: BatchResult = {
          ...result,
          fileName: audio.fileName,
          audioBlob: audio.blob,
          duration: generation.duration,
          segments: segmentsOf(generation.chunks),
        };
        if (generation.recovery) updated.recovery = generation.recovery;
        else delete updated.recovery;
        setResults(resultsRef.current.map((entry, at) => (at === position ? updated : entry)));
        setNotice(mp3Notice(audio));
        setProgress(100);
        setStatus(
          generation.recovery
            ? `As novas etapas foram salvas. Retome da etapa ${generation.recovery.failedChunkIndex + 1}/${generation.recovery.chunkPlan.length}.`
            : 'Geração retomada e áudio final montado.',
        );
      } catch (error) {
        if (!op.mine()) return;
        setStatus(op.signal.aborted ? BATCH_STATUS.CANCELLED : `Não foi possível retomar ${name}: ${errorText(error)}`);
      } finally {
        op.finish();
      }
    },
    [begin, setResults],
  );

  const regenerate = useCallback(
    async (position: number, index: number) => {
      const result = resultsRef.current[position];
      const segment = result?.segments.find((entry) => entry.index === index);
      if (!segment || current.current) return;
      const op = begin();
      const count = result.segments.length;
      const mark = { result: position, segment: index };
      setRegenerating(mark);
      setChunk({ file: result.fileName, current: index + 1, total: count });
      setStatus(`Recriando somente a etapa ${index + 1}/${count} de ${result.fileName}`);
      const onRetry = (attempts: number) =>
        op.live() && setStatus(`Recriando etapa ${index + 1}/${count} — nova tentativa ${attempts + 1}/${ATTEMPTS}`);
      try {
        const chunk = await BatchAudioGenerator.getInstance().regenerateAudioChunk(
          segment.text,
          nextGeminiKey,
          result.voice,
          result.model,
          result.emotionPrompt,
          onRetry,
          op.signal,
        );
        if (!op.live()) return;
        const segments = result.segments.map((entry) =>
          entry.index === index ? { ...segmentsOf([chunk])[0], index, text: entry.text } : entry,
        );
        const audio = await encodeResultAudio(joinSegments(segments), result.fileName, op.signal);
        if (!op.live()) return;
        const updated: BatchResult = {
          ...result,
          fileName: audio.fileName,
          audioBlob: audio.blob,
          duration: joinedDuration(segments),
          segments,
        };
        setResults(resultsRef.current.map((entry, at) => (at === position ? updated : entry)));
        setNotice(mp3Notice(audio));
        setStatus(`Etapa ${index + 1} recriada. O áudio final foi remontado.`);
      } catch (error) {
        if (op.mine() && !op.signal.aborted)
          setStatus(`Não foi possível recriar a etapa ${index + 1}: ${errorText(error)}`);
      } finally {
        setRegenerating((shown) => (shown === mark ? null : shown));
        op.finish();
      }
    },
    [begin, setResults],
  );

  return {
    keys,
    results,
    busy,
    progress,
    status,
    notice,
    currentFile: chunk.file,
    currentChunk: chunk.current,
    totalChunks: chunk.total,
    regenerating,
    start,
    stop,
    resume,
    regenerate,
    setStatus,
  };
}
