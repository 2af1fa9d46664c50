#!/usr/bin/env bash
# Makes the demo movie that the default device's camera records (devices/movies/demo.mp4) from the device
# folder's own pictures, with the FFmpeg program. Run from the repository root:
#
#   tools/movie/make_demo_movie.sh
#
# Three seconds at 10 frames a second, 320 x 240, H.264 with no sound, a few tens of KB:
#   0 - 1 s  the title card: the orange RGB(232, 84, 44) with the portrait in the middle;
#   1 - 3 s  the street, a white bar sliding along its foot.
# Tests read the first frame back: the card's orange stands in its corners.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=devices/movies/demo.mp4
mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "color=c=0xE8542C:s=320x240:r=10:d=1" \
  -loop 1 -framerate 10 -t 1 -i devices/photos/portrait.png \
  -loop 1 -framerate 10 -t 2 -i devices/photos/street.png \
  -f lavfi -i "color=c=white:s=80x12:r=10:d=2" \
  -filter_complex "\
[1:v]scale=120:160,format=rgba[face];\
[0:v][face]overlay=x=100:y=40:shortest=1,format=yuv420p,setsar=1[card];\
[2:v]scale=320:240,format=rgba[still];\
[still][3:v]overlay=x='trunc(t*160)-80':y=220:shortest=1,format=yuv420p,setsar=1[street];\
[card][street]concat=n=2:v=1:a=0[movie]" \
  -map "[movie]" -r 10 -c:v libx264 -preset veryslow -crf 30 -profile:v main -pix_fmt yuv420p -g 30 \
  -fflags +bitexact -flags:v +bitexact -map_metadata -1 "$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
