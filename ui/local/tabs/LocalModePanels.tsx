import { ErrorAlert } from '../../components/ErrorAlert';
import type { LocalMode } from '../../lib/appModes';
import { ClonePanel } from '../cloning/ClonePanel';
import { GenerationPanel } from '../GenerationPanel';
import { GenerationSettingsPanel } from '../GenerationSettingsPanel';
import { SaveClonePanel } from '../cloning/SaveClonePanel';
import { ScriptImportPanel } from '../ScriptImportPanel';
import { TextToSpeechPanel } from '../TextToSpeechPanel';
import type { LocalModes } from './useLocalModes';
import { VoiceDesignPanel } from '../design/VoiceDesignPanel';

interface LocalModePanelsProps {
  mode: LocalMode;
  local: LocalModes;
  pageMessage: string | null;
  onDismissMessage: () => void;
}

// The panels of the current local mode, in their order. The page message is
// shown in every local mode: the status panel's actions report through it,
// and a refused action must not look like nothing happened.
export function LocalModePanels({ mode, local, pageMessage, onDismissMessage }: LocalModePanelsProps) {
  const alert = pageMessage ? <ErrorAlert message={pageMessage} onDismiss={onDismissMessage} /> : null;
  switch (mode) {
    case 'tts':
    case 'clone':
      return (
        <>
          {mode === 'tts' ? <TextToSpeechPanel {...local.textToSpeech} /> : <ClonePanel {...local.clone} />}
          <GenerationSettingsPanel {...local.generationSettings} />
          <ScriptImportPanel />
          {alert}
          <GenerationPanel {...local.generation} />
        </>
      );
    case 'design':
      return (
        <>
          <SaveClonePanel {...local.saveClone} />
          <GenerationSettingsPanel {...local.generationSettings} />
          {alert}
        </>
      );
    case 'voiceDesign':
      return (
        <>
          <VoiceDesignPanel {...local.voiceDesign} />
          {alert}
        </>
      );
  }
}
