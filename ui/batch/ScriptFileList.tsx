import { FileText, LoaderCircle, TriangleAlert, Upload, X } from 'lucide-react';
import { useId, useRef, useState, type DragEvent } from 'react';

import { cn } from '../components/cn';
import { errorTone } from '../components/errorTone';
import { OutsideName } from '../components/OutsideName';
import { plainName } from '../lib/plainName';
import { formatFileSize, readScriptFiles, SCRIPT_FILE_ACCEPT, scriptWordCount, type ScriptFile } from './scriptFiles';

export interface ScriptFileListProps {
  files: readonly ScriptFile[];
  onFilesChange: (files: ScriptFile[]) => void;
  onRemoveFile: (index: number) => void;
}

function unreadableNotice(names: readonly string[]): string {
  const list = names.length > 3 ? `${names.slice(0, 3).join(', ')} e mais ${names.length - 3}` : names.join(', ');
  return `Não foi possível ler ${list}: arquivos .docx e .doc não são lidos por este app. Salve o roteiro como .txt e carregue-o de novo.`;
}

// The drop zone of the script section and the list of loaded scripts.
export function ScriptFileList({ files, onFilesChange, onRemoveFile }: ScriptFileListProps) {
  const chooser = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const [reading, setReading] = useState(0);
  const [notice, setNotice] = useState('');
  // Reads take time; the list they add to is the one shown when they end,
  // so that two drops in quick succession both stay.
  const latest = useRef(files);
  latest.current = files;
  const hints = useId();

  const addFiles = async (chosen: readonly File[]) => {
    if (chosen.length === 0) return;
    setReading((count) => count + 1);
    try {
      const { scripts, unreadable } = await readScriptFiles(chosen);
      setNotice(unreadable.length > 0 ? unreadableNotice(unreadable) : '');
      if (scripts.length > 0) onFilesChange([...latest.current, ...scripts]);
    } finally {
      setReading((count) => count - 1);
    }
  };

  const openChooser = () => chooser.current?.click();
  // Consumed, so that the webview neither opens nor navigates to the files.
  const consume = (event: DragEvent) => {
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div className="flex flex-col gap-3">
      {/* The zone takes clicks and drops; its button, named by its title, is
          what the keyboard and assistive technology reach. */}
      <div
        onClick={openChooser}
        onDragEnter={(event) => {
          consume(event);
          setDragging(true);
        }}
        onDragOver={(event) => {
          consume(event);
          event.dataTransfer.dropEffect = 'copy';
        }}
        onDragLeave={(event) => {
          consume(event);
          if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setDragging(false);
        }}
        onDrop={(event) => {
          consume(event);
          setDragging(false);
          void addFiles(Array.from(event.dataTransfer.files));
        }}
        className={cn(
          'flex cursor-pointer flex-col items-center gap-2 rounded-2xl border-2 border-dashed px-6 py-10 text-center transition-colors',
          dragging ? 'border-primary bg-primary/10' : 'border-border hover:border-primary/60 hover:bg-surface-hover/40',
        )}
      >
        <button
          type="button"
          aria-label="Carregar roteiros"
          aria-describedby={hints}
          aria-busy={reading > 0}
          className="flex flex-col items-center gap-2 rounded-lg"
        >
          {reading > 0 ? (
            <LoaderCircle className="size-10 animate-spin text-primary" aria-hidden="true" />
          ) : (
            <Upload className={cn('size-10', dragging ? 'text-primary' : 'text-text-muted')} aria-hidden="true" />
          )}
          <span className="text-lg font-semibold text-text">Carregar Roteiros</span>
        </button>
        <span id={hints} className="flex flex-col items-center gap-2">
          <span className="text-sm text-text-muted">Arraste e solte ou clique para selecionar</span>
          <span className="text-xs text-text-muted">Formatos: .txt, .docx, .doc</span>
        </span>
      </div>
      <input
        ref={chooser}
        type="file"
        accept={SCRIPT_FILE_ACCEPT}
        multiple
        hidden
        tabIndex={-1}
        onChange={(event) => {
          const chosen = Array.from(event.currentTarget.files ?? []);
          // the same file may be chosen again
          event.currentTarget.value = '';
          void addFiles(chosen);
        }}
      />
      {notice && (
        <p
          role="alert"
          className={cn('flex items-start gap-2 rounded-xl border px-4 py-3 text-sm text-text', errorTone)}
        >
          <TriangleAlert className="mt-0.5 size-4 shrink-0 text-red-600 dark:text-red-400" aria-hidden="true" />
          {notice}
        </p>
      )}
      {files.length > 0 && (
        <ul aria-label="Roteiros carregados" className="flex max-h-[28rem] flex-col gap-2 overflow-y-auto">
          {files.map((file, index) => (
            // rows hold no state of their own, and the same file may appear twice
            <li key={index} className="flex items-center gap-3 rounded-xl border border-border bg-surface px-4 py-3">
              <FileText className="size-5 shrink-0 text-primary" aria-hidden="true" />
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-semibold text-text" title={plainName(file.name)}>
                  <OutsideName>{file.name}</OutsideName>
                </p>
                <p className="text-xs text-text-muted">{`${formatFileSize(file.size)} • ${scriptWordCount(file)} palavras`}</p>
              </div>
              <button
                type="button"
                title="Remover arquivo"
                aria-label={`Remover ${plainName(file.name)}`}
                onClick={() => onRemoveFile(index)}
                className="inline-flex size-8 shrink-0 items-center justify-center rounded-full border border-border transition-colors hover:border-primary hover:text-primary focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary"
              >
                <X className="size-4" aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
