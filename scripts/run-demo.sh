#!/usr/bin/env bash
# The main job: installs what is missing, builds, and renders the demo world through each camera preset
# of the plug-in into out/ (one picture per preset), draws each preset's viewport preview, and prints the
# file names. Its progress, the install and the build as they go, is on standard error; standard output is the
# list of files written.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release
echo "Rendering the demo into out/..." >&2
mkdir -p out
host=./build/release/host/pantorhost
# Every picture with 4 samples per pixel (the render settings' 5100): smooth edges, nothing shifted
samples="--set render.5100=4"
for preset in fulldome fisheye littleplanet panorama cylindrical cubemap; do
  "$host" render $samples --demo "$preset" -o "out/$preset.png"
  # The camera tag's attribute view beside the picture: the settings and the aspect the output needs
  "$host" describe --demo "$preset" tag >"out/$preset-tag.txt"
  echo "out/$preset-tag.txt"
done

# The viewport around each preset's camera, from an editor camera behind, right of and above it: the
# surface the projection maps onto, as a wireframe over a translucent skin
for preset in fulldome fisheye littleplanet panorama cylindrical cubemap; do
  "$host" viewport --demo "$preset" -o "out/viewport-$preset.png"
done

# The stereo guides from the top: eyes 6.5 apart converging at 1000 in the viewing direction; the camera's
# white marker between the red (left) and the cyan (right) eye
"$host" viewport --demo fisheye --view top --set render.8000=true --set tag.1025=6.5 --set tag.1027=1 \
  --set tag.1026=1000 --set tag.1030=true -o out/viewport-stereo-guides.png

# A dome frame with every overlay: credits, document information, time code, frame number and the built-in logo
"$host" render $samples --demo fulldome --set effect.1028=true --set effect.1013=true --set effect.1014=true \
  --set effect.1015=true --set effect.1016=true --set effect.1019=0 -o out/fulldome-overlays.png

# A dome frame under a mask image (600 x 600, scaled to the frame): a half-transparent amber band and a dark
# skyline in front of the dome's lower edge. With a mask image the mask decides what shows outside the image
# circle, where the lens still gives rays a little way, so the mask is black there: a ring laid over the rest
# whose alpha grows with the distance from the centre (1 on the circle), opaque from half a mask pixel inside
# the circle on.
oiiotool --pattern fill:left=-1:right=1 600x600 1 --dup --mul \
  --pattern fill:top=-1:bottom=1 600x600 1 --dup --mul --add --powc 0.5 \
  --subc 1 --mulc 300 --addc 1.5 --clamp:min=0:max=1 \
  --pattern black 600x600 3 --swap --chappend --chnames R,G,B,A \
  --create 600x600 4 \
  --box:color=0.45,0.25,0.1,0.5:fill=1 0,300,599,420 \
  --box:color=0.03,0.03,0.06,1:fill=1 0,500,599,599 \
  --box:color=0.03,0.03,0.06,1:fill=1 30,400,100,599 --box:color=0.03,0.03,0.06,1:fill=1 130,340,180,599 \
  --box:color=0.03,0.03,0.06,1:fill=1 210,430,300,599 --box:color=0.03,0.03,0.06,1:fill=1 330,370,370,599 \
  --box:color=0.03,0.03,0.06,1:fill=1 400,450,480,599 --box:color=0.03,0.03,0.06,1:fill=1 510,390,560,599 \
  --over -d uint8 -o out/mask.png
echo out/mask.png
"$host" render $samples --demo fulldome --set effect.1011=1 --set 'effect.1012="out/mask.png"' -o out/fulldome-mask.png

# A stereo 360 panorama in each merge mode: anaglyph (red-cyan), side by side, over-under, interlaced rows,
# one eye
stereo="--set render.8000=true"
"$host" render $samples --demo panorama $stereo --set effect.1030=0 -o out/stereo-anaglyph.png
"$host" render $samples --demo panorama $stereo --set effect.1030=1 --set effect.1040=0 -o out/stereo-side-by-side.png
"$host" render $samples --demo panorama $stereo --set effect.1030=1 --set effect.1040=1 -o out/stereo-over-under.png
"$host" render $samples --demo panorama $stereo --set effect.1030=2 -o out/stereo-interlaced.png
"$host" render $samples --demo panorama $stereo --set effect.1030=3 -o out/stereo-one-eye.png

# A stereo cubemap in each layout, the eyes side by side, sized for square 256-pixel faces
layouts=("0 2048x768 cross-horizontal" "1 1536x1024 cross-vertical" "2 3072x256 strip-horizontal"
         "3 1536x512 grid-3x2" "4 512x1536 strip-vertical" "5 1024x768 grid-2x3" "6 512x256 single-face")
for entry in "${layouts[@]}"; do
  read -r layout size name <<<"$entry"
  "$host" render $samples --demo cubemap $stereo --set effect.1030=1 --set effect.1048="$layout" --size "$size" \
    -o "out/stereo-cubemap-$name.png"
done

# The render effect's layout preview for each of the seven layouts, as its attribute view shows the 6 x 6 grid
# of face pictures: the same face arrangement as the stereo cubemap of that layout (one eye)
views=$(mktemp -d)
trap 'rm -rf "$views"' EXIT
for entry in "${layouts[@]}"; do
  read -r layout size name <<<"$entry"
  "$host" describe --demo cubemap effect --set effect.1048="$layout" --bitmaps "$views/$name" >/dev/null
  cp "$views/$name/layout-preview.png" "out/layout-preview-$name.png"
  echo "out/layout-preview-$name.png"
done

# The camera tag's XY pad after a drag, as the attribute view shows it: on the dome map (fulldome) and on the
# panorama map; the direction each drag chose, then the pictures (the pad before the drag beside each)
"$host" pad --demo fulldome --drag 50,50:60,44:70,37:80,30 -o out/xypad-dome.png |
  grep -E '^(latitude|longitude|out/)'
"$host" pad --demo panorama --drag 100,50:115,44:130,37:150,30 -o out/xypad-panorama.png |
  grep -E '^(latitude|longitude|out/)'
