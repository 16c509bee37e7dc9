#!/usr/bin/env bash
# Renders a picture of every screen into docs/, off-screen, from a fresh data folder.
#   scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
game=$build/src/app/mesarion
[ -x "$game" ] || { echo "build the game first (make build)" >&2; exit 1; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
mkdir -p docs
names=(menu mapa avatar ejercicio tienda reinicio perfiles actividades)
# The menu is made below, at a table with a class, so that it shows who plays.
for scene in 1 2 3 4 5 7; do
  # The exercise is shown once its question has been asked and the figures are out.
  at=1
  [ "$scene" = 3 ] && at=7
  "$game" --scene "$scene" --level 1 --data-dir "$data" --log-level error \
    --screenshot "docs/${names[$scene]}.png" --screenshot-at "$at" >/dev/null
  echo "docs/${names[$scene]}.png"
done
# The profile screen's first page, with a class of thirty (long names among them),
# then the menu as one of them plays.
profiles=$(mktemp -d)
trap 'rm -rf "$data" "$profiles"' EXIT
for child in Ana Beto Bruno Carla Dani Elena Fabio Gala Hugo Inés "José María Bartolomé" Jorge Karen Lucas Luz \
  "María Guadalupe Fernández" Mateo Maximiliano Nora Óscar Paula Quique Rosa Sergio Tania Ulises Valentina \
  Ximena Yago Zoe; do
  mkdir -p "$profiles/perfiles/$child"
done
"$game" --scene 6 --data-dir "$profiles" --log-level error --screenshot docs/perfiles.png --screenshot-at 1 >/dev/null
echo "docs/perfiles.png"
"$game" --scene 0 --profile "María Guadalupe Fernández" --data-dir "$profiles" --log-level error \
  --screenshot docs/menu.png --screenshot-at 1 >/dev/null
echo "docs/menu.png"
# A child with three questions to review: the activity choice offers them, and
# the exercise asks the first.
review=$(mktemp -d)
trap 'rm -rf "$data" "$profiles" "$review"' EXIT
"$game" --scene 7 --data-dir "$review" --tuio-port 47391 --log-level error --screenshot "$review/vacio.png" --screenshot-at 1 >/dev/null
sqlite3 "$review/Mesarion.db" "INSERT INTO Repaso (Actividad, Pregunta, Respuesta, Dibujo, Pista)
  SELECT Actividad, Pregunta, Respuesta, Dibujo, Pista FROM TablaActividades WHERE NivelActividad IN (20, 45, 60)"
"$game" --scene 7 --data-dir "$review" --tuio-port 47391 --log-level error --screenshot docs/actividades-repaso.png --screenshot-at 1 \
  >/dev/null
echo "docs/actividades-repaso.png"
sqlite3 "$review/settings.db" "INSERT OR REPLACE INTO settings (key, value) VALUES ('Repaso', 1), ('PrimerIngreso', 1)"
"$game" --scene 3 --level "$(sqlite3 "$review/Mesarion.db" 'SELECT min(id) FROM Repaso')" --data-dir "$review" --tuio-port 47391 \
  --log-level error --screenshot docs/repaso.png --screenshot-at 6 >/dev/null
echo "docs/repaso.png"
# Moments inside the screens (a wrong and a right answer as they are told, two
# figures in the circle, a question with things to count, the hint after a miss,
# the badge panel, the end panel, a lost replay after a win, the store after a
# purchase and after a refused one, a grey medal's text, the menu's explanation
# while it is said), as the tests that reach them draw them.
tests=$build/tests/navigation/navigation_walk_tests
if [ -x "$tests" ]; then
  MESARION_WRITE_SCREENSHOTS=docs "$tests" --gtest_filter='ChildView*:ChildStore*:ExerciseScreen*:PictureQuestion.*' \
    >/dev/null
  ls docs/ejercicio-incorrecta.png docs/ejercicio-correcta.png docs/ejercicio-dos-figuras.png docs/medalla.png \
    docs/final.png docs/final-perdido.png docs/tienda-compra.png docs/tienda-sin-monedas.png \
    docs/avatar-medalla-gris.png docs/menu-explicacion.png docs/ejercicio-dibujos.png docs/ejercicio-pista.png
fi

# The camera's view of a desk and what the preview shows of it, from the synthetic desk.
frames=$build/tests/camera/camera_desk_frames
if [ -x "$frames" ]; then
  for picture in camara camara-preview; do
    extra=()
    [ "$picture" = camara-preview ] && extra=(--preview)
    "$frames" tests/camera/readme-desk.txt "docs/$picture.png" --at 1 --size 960x540 --tilt 22 --hand "${extra[@]}"
    echo "docs/$picture.png"
  done
fi
