#!/usr/bin/env bash
# Stands in for mesarion-tuio in play.sh with printed cards before a camera: the
# script's placements become synthetic desk pictures, which mesarion-camera reads
# as its camera and sends to the game over UDP.
# Usage: camera-tracker.sh play SCRIPT --port P [--quiet]
#   MESARION_CAMERA and CAMERA_DESK_FRAMES name the two programs.
set -euo pipefail
[ "$1" = play ] || { echo "usage: $0 play SCRIPT --port P" >&2; exit 2; }
script=$2
shift 2
port=3333
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=$2; shift 2 ;;
    *) shift ;;
  esac
done
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
fps=20
"$CAMERA_DESK_FRAMES" "$script" "$frames" --fps "$fps" --size 480x360
"$MESARION_CAMERA" run --input "$frames" --fps "$fps" --port "$port" --quiet
