#!/usr/bin/env bash
# Writes one short spoken sample per prebuilt Gemini voice into the folder
# given, as 24 kHz mono 16-bit PCM WAV. The same tools and text always give
# the same bytes, so the files are built rather than kept in the repository.
set -euo pipefail
out=${1:?usage: make-voice-previews.sh OUTPUT_FOLDER}

voices=(
  Achernar Achird Algenib Algieba Alnilam Aoede Autonoe Callirrhoe Charon Despina
  Enceladus Erinome Fenrir Gacrux Iapetus Kore Laomedeia Leda Orus Puck
  Pulcherrima Rasalgethi Sadachbia Sadaltager Schedar Sulafat Umbriel Vindemiatrix Zephyr Zubenelgenubi
)

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for voice in "${voices[@]}"; do
  target="$out/${voice,,}.wav"
  espeak-ng -v pt-br -w "$work/speech.wav" "Olá, eu sou $voice. Esta é uma amostra da minha voz."
  # -R and -D keep sox repeatable: no random dither.
  sox -R -D "$work/speech.wav" -r 24000 -c 1 -b 16 -e signed-integer "$work/preview.wav" pad 0.3 0.5
  seconds=$(soxi -D "$work/preview.wav")
  if ! awk -v s="$seconds" 'BEGIN { exit !(s >= 3.7 && s <= 6.9) }'; then
    echo "voice preview $voice lasts $seconds s, outside 3.7 to 6.9 s" >&2
    exit 1
  fi
  mv "$work/preview.wav" "$target"
done
