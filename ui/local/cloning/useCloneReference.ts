// The clone tab's reference, transcript and consent, kept by the page for as
// long as it lives: changing tabs keeps them, clearing the local data empties
// the reference and the transcript, and the consent once given stays.

import { useCallback, useState } from 'react';

import { hasVoiceUseConsent, storeVoiceUseConsent } from './voiceUseConsent';

export function useCloneReference(clearNotice: () => void) {
  const [refAudioFile, setRefAudioFile] = useState<File | null>(null);
  const [refAudioText, setRefAudioText] = useState('');
  const [voiceUseConsent, setVoiceUseConsent] = useState(() => hasVoiceUseConsent());

  // A new reference keeps the transcript typed; removing it, or a refused
  // file, empties it.
  const setCloneReference = useCallback(
    (file: File | null) => {
      setRefAudioFile(file);
      if (!file) setRefAudioText('');
      clearNotice();
    },
    [clearNotice],
  );

  const acceptVoiceUseConsent = useCallback(() => {
    try {
      storeVoiceUseConsent(true);
    } catch {
      // a storage that refuses the write: the consent holds for this session
    }
    setVoiceUseConsent(true);
  }, []);

  const forgetReference = useCallback(() => {
    setRefAudioFile(null);
    setRefAudioText('');
  }, []);

  return {
    refAudioFile,
    refAudioText,
    setRefAudioText,
    voiceUseConsent,
    setCloneReference,
    acceptVoiceUseConsent,
    forgetReference,
  };
}
