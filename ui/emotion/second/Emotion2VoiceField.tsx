import { Star } from 'lucide-react';
import type { Ref } from 'react';

import { Button } from '../../components/Button';
import { cn } from '../../components/cn';
import { OutsideName } from '../../components/OutsideName';
import { plainName } from '../../lib/plainName';
import type { VoiceGroup } from './emotion2VoiceChoice';
import { CUSTOM_VOICE_ID_LIMIT, type Emotion2Settings } from './emotion2Settings';
import { fieldHelp, fieldLabel, fieldSelect, type SettingsUpdate } from './Emotion2FormSections';

const models = [
  ['gemini-3.8-flash-lite-tts', 'Gemini 3.8 Flash-Lite TTS · rápido'],
  ['gemini-3.8-flash-tts', 'Gemini 3.8 Flash TTS · expressivo'],
] as const;

const countFormat = new Intl.NumberFormat('pt-BR');

interface VoiceFieldProps {
  settings: Emotion2Settings;
  update: SettingsUpdate;
  groups: VoiceGroup[];
  selectedLabel: string;
  catalogueCount: number;
  canFavorite: boolean;
  isFavorite: boolean;
  onToggleFavorite: () => void;
  onOpenLibrary: () => void;
  openLibraryRef: Ref<HTMLButtonElement>;
}

// The model and the voice of the next generation.
export function Emotion2VoiceField({
  settings,
  update,
  groups,
  selectedLabel,
  catalogueCount,
  canFavorite,
  isFavorite,
  onToggleFavorite,
  onOpenLibrary,
  openLibraryRef,
}: VoiceFieldProps) {
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <div className="flex flex-col gap-2">
        <label htmlFor="emotiontts2-model" className={fieldLabel}>
          Modelo
        </label>
        <select
          id="emotiontts2-model"
          className={fieldSelect}
          value={settings.model}
          onChange={(event) => update('model', event.target.value)}
        >
          {models.map(([id, text]) => (
            <option key={id} value={id}>
              {text}
            </option>
          ))}
        </select>
      </div>
      <div className="flex flex-col gap-2">
        <label htmlFor="emotiontts2-voice" className={fieldLabel}>
          Voz
        </label>
        <div className="flex items-center gap-2">
          <select
            id="emotiontts2-voice"
            className={fieldSelect}
            value={settings.voice}
            onChange={(event) => update('voice', event.target.value)}
          >
            {groups.map((group, index) =>
              group.label === '' ? (
                group.options.map((option) => (
                  <option key={option.value} value={option.value}>
                    {plainName(option.text)}
                  </option>
                ))
              ) : (
                <optgroup key={index} label={group.label}>
                  {group.options.map((option) => (
                    <option key={option.value} value={option.value}>
                      {plainName(option.text)}
                    </option>
                  ))}
                </optgroup>
              ),
            )}
          </select>
          <Button
            type="button"
            size="icon"
            variant="outline"
            className="shrink-0"
            disabled={!canFavorite}
            aria-pressed={isFavorite}
            aria-label={isFavorite ? 'Desfavoritar voz selecionada' : 'Favoritar voz selecionada'}
            title={isFavorite ? 'Desfavoritar voz selecionada' : 'Favoritar voz selecionada'}
            onClick={onToggleFavorite}
          >
            <Star className={cn('size-4', isFavorite && 'fill-current text-primary')} aria-hidden="true" />
          </Button>
          <Button ref={openLibraryRef} type="button" variant="outline" className="shrink-0" onClick={onOpenLibrary}>
            Trocar voz
          </Button>
        </div>
        <p className={fieldHelp}>
          {'Selecionada: '}
          <OutsideName>{selectedLabel}</OutsideName>
          {'. '}
          {catalogueCount > 0
            ? `${countFormat.format(catalogueCount)} vozes carregadas da biblioteca.`
            : 'Vozes salvas, clássicas e favoritas estão disponíveis; abra a biblioteca para explorar outras.'}
        </p>
        {settings.voice === 'custom' && (
          <>
            <label htmlFor="emotiontts2-custom-voice" className={fieldLabel}>
              Nome ou ID da voz da biblioteca
            </label>
            <input
              id="emotiontts2-custom-voice"
              type="text"
              maxLength={CUSTOM_VOICE_ID_LIMIT}
              value={settings.customVoiceId}
              placeholder="voice_... ou voicekey_..."
              aria-describedby="emotiontts2-custom-voice-help"
              onChange={(event) => update('customVoiceId', event.target.value)}
              className={cn(fieldSelect, 'font-mono')}
            />
            <p id="emotiontts2-custom-voice-help" className={fieldHelp}>
              IDs voice_... e voicekey_... precisam da chave do projeto de origem. Vozes públicas usam o rodízio de
              chaves.
            </p>
          </>
        )}
      </div>
    </div>
  );
}
