#!/bin/sh
# Makes the game's own sound and music, all of it synthesised here:
#   sfx.dat                the effects the program plays, spoken lines by espeak-ng,
#                          the rest by tools/effects.py
#   music/qor_music_a.dat  snapquill_theme.mod + lobby_stroll.mp3
#   music/qor_music_b.dat  quill_waltz.mod + night_caption.mp3
# by tools/music.py. MP3s are mono 22050 Hz VBR (lame -V), whose header frame
# carries the gapless trim, so every sound lasts exactly what was made.
#
# Needs python3, espeak-ng, sox, lame, and qor-pack from a build of this
# project (QOR_PACK=path, default ../build/bin/qor-pack). The results are
# committed: the build itself needs none of these.
set -e
here=$(cd "$(dirname "$0")" && pwd)
pack=${QOR_PACK:-$here/../build/bin/qor-pack}
[ -x "$pack" ] || { echo "qor-pack not found at $pack (build it, or set QOR_PACK)" >&2; exit 1; }
for tool in python3 espeak-ng sox lame; do
  command -v $tool >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/wav" "$tmp/sfx" "$tmp/music"

encode() { # in.wav out.mp3 [quality]
  lame --quiet -m m -V "${3:-7}" --resample 22.05 --noreplaygain "$1" "$2"
}

# say NAME VOICE PITCH SPEED TEXT: a spoken line, trimmed, lightly roomed, levelled.
say() {
  espeak-ng -v "$2" -p "$3" -s "$4" -w "$tmp/wav/$1.raw.wav" "$5"
  sox -D "$tmp/wav/$1.raw.wav" -r 22050 -c 1 "$tmp/wav/$1.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse \
    reverb 15 50 40 gain -n -1 pad 0.02 0.1
}

# --- effects ---------------------------------------------------------------
python3 "$here/tools/effects.py" "$tmp/wav"

say intro_voice           en-us+m3 45 150 "Welcome to Snapquill! Sharpen your wit, the pictures are waiting."
say final_round           en-us+m3 40 135 "Final round!"
say LookWhoMovesUpTheRanks en-us+m3 50 150 "Look who moves up the ranks!"
say WeHaveATokenWinner    en-us+m3 50 145 "We have a token winner!"

# A crowd: a few voices of different pitch, slightly apart.
crowd() { # NAME TEXT SPEED pitch...
  name=$1 text=$2 speed=$3
  shift 3
  i=0
  for p in "$@"; do
    i=$((i + 1))
    espeak-ng -v en-us+m$((i % 7 + 1)) -p "$p" -s "$speed" -w "$tmp/wav/$name.$i.raw.wav" "$text"
    sox -D "$tmp/wav/$name.$i.raw.wav" -r 22050 -c 1 "$tmp/wav/$name.$i.wav" pad "0.0$i" 0
  done
  sox -D -m "$tmp/wav/$name".[0-9].wav "$tmp/wav/$name.voices.wav"
}
crowd gasp "Oooh!" 120 60 75 90 40
sox -D -m "$tmp/wav/gasp.voices.wav" "$tmp/wav/gasp_breath.wav" "$tmp/wav/gasp.wav" \
  reverb 30 gain -n -1
crowd boo2 "Boooooo" 70 15 25 35 10
sox -D "$tmp/wav/boo2.voices.wav" "$tmp/wav/boo2.wav" reverb 40 gain -n -2

for name in intro_voice bling1 clock3 clock chfx1 final_round LookWhoMovesUpTheRanks \
            gasp WeHaveATokenWinner clap3 boo2; do
  encode "$tmp/wav/$name.wav" "$tmp/sfx/$name.mp3"
done
rm -f "$here/sfx.dat"
"$pack" create "$here/sfx.dat" "$tmp"/sfx/*.mp3

# --- music -----------------------------------------------------------------
python3 "$here/tools/music.py" "$tmp/music"
encode "$tmp/music/lobby_stroll.wav" "$tmp/music/lobby_stroll.mp3" 6
encode "$tmp/music/night_caption.wav" "$tmp/music/night_caption.mp3" 6
mkdir -p "$here/music"
rm -f "$here/music/qor_music_a.dat" "$here/music/qor_music_b.dat"
"$pack" create "$here/music/qor_music_a.dat" "$tmp/music/snapquill_theme.mod" "$tmp/music/lobby_stroll.mp3"
"$pack" create "$here/music/qor_music_b.dat" "$tmp/music/quill_waltz.mod" "$tmp/music/night_caption.mp3"

ls -l "$here/sfx.dat" "$here/music"/*.dat
