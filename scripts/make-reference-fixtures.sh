#!/usr/bin/env bash
# Makes the voice reference files that the interface tests pick, record or
# refuse: spoken Portuguese (espeak-ng) in every accepted container at the
# edges of the length limits, and the files that must be refused. Nothing of
# it is committed; the tests run this into a folder of the build.
#
#   scripts/make-reference-fixtures.sh OUT_DIR
set -euo pipefail
out=${1:?usage: make-reference-fixtures.sh OUT_DIR}
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# About five seconds of speech, looped to any length below.
espeak-ng -v pt-br -s 150 -w speech-source.wav \
  "Olá, esta é uma amostra natural da minha voz para criar áudios com clareza. Um, dois, três, quatro, cinco."
# speech OUTPUT-ARGS...: the looped speech as one or more outputs, each
# with its own "-t LENGTH", encoder and name.
speech() { ff -stream_loop -1 -i speech-source.wav "$@"; }

# Every container at the edges: 2.9 and 10.6 s refused, 3.1 and 10.4 s accepted.
for length in 2.9 3.1 10.4 10.6; do
  cut=(-t "$length" -ac 1)
  speech "${cut[@]}" -ar 44100 -c:a pcm_s16le "speech-$length.wav" \
    "${cut[@]}" -ar 48000 -c:a flac "speech-$length.flac" \
    "${cut[@]}" -ar 44100 -c:a libmp3lame -b:a 128k "speech-$length.mp3" \
    "${cut[@]}" -ar 44100 -c:a libvorbis -q:a 4 "speech-$length.ogg" \
    "${cut[@]}" -ar 48000 -c:a libopus -b:a 64k "speech-$length.webm" \
    "${cut[@]}" -ar 44100 -c:a aac -b:a 128k "speech-$length.m4a"
done
# Closer to the edges where nothing is lost: 2.99 and 10.51 s refused, 10.49 s accepted.
speech -t 2.99 -ar 48000 speech-2.99.wav -t 10.49 -ar 48000 speech-10.49.wav -t 10.51 -ar 48000 speech-10.51.wav \
  -t 4 -ar 44100 -c:a aac -b:a 128k speech-4.aac \
  -t 5 -ar 44100 -af volume=40dB clipped.wav \
  -t 5 -ar 44100 -c:a aac -b:a 128k whole.m4a \
  -t 12 -ar 48000 microphone.wav
# Refused for what they hold: silence, and the clipped file above.
ff -f lavfi -i anullsrc=r=44100:cl=mono -t 5 -c:a pcm_s16le silent.wav
# Accepted: the mix to mono halves its level.
ff -stream_loop -1 -i speech-source.wav -f lavfi -i anullsrc=r=22050:cl=mono -t 5 \
  -filter_complex '[0:a][1:a]join=inputs=2:channel_layout=stereo[a]' -map '[a]' -ar 44100 -c:a pcm_s16le stereo-one-side.wav

# Refused before decoding: empty, above 20 MB, a video; unreadable after.
: > empty.wav
ff -f lavfi -i sine=frequency=220:sample_rate=48000 -t 230 -c:a pcm_s16le big-21mb.wav
# Exactly 20 MB passes the size check, then is far too long.
ff -f lavfi -i sine=frequency=220:sample_rate=24000 -af atrim=end_sample=10485738 -bitexact -map_metadata -1 exactly-20mb.wav
# A small, plain picture keeps the video encoders quick.
video=(-f lavfi -i color=c=blue:size=64x64:rate=5 -stream_loop -1 -i speech-source.wav -t 4 -shortest)
ff "${video[@]}" -c:v mpeg4 -c:a aac video.mp4
ff "${video[@]}" -c:v libvpx -deadline realtime -cpu-used 16 -threads 1 -c:a libopus video.webm
for _ in $(seq 400); do printf 'isto não é áudio\n'; done > not-audio.mp3
# A container cut short before its index.
head -c 4096 whole.m4a > truncated.m4a
rm whole.m4a speech-source.wav
