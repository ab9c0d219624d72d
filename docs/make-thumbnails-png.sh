#!/usr/bin/env bash
# Remakes docs/thumbnails.png: a contact sheet of pelmora-thumbnailer's 256-pixel thumbnails of
# four packs, left to right: the sample Autumn pack (its Wallpaper=), a pack whose theme file
# gives only a slideshow, a pack without a theme file (a portrait PNG), and a pack whose theme
# file, stored after its pictures, names the second one. Needs a build (scripts/build
# pelmora-thumbnailer cabtool draw-picture) and python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p lagoon/Pictures meadow dusk/DesktopBackground
"$bin/draw-picture" 1920 1080 2f7fb8 11 lagoon/Pictures/a.jpg
"$bin/draw-picture" 1920 1080 c04848 12 lagoon/Pictures/b.jpg
printf '[Theme]\r\nDisplayName=Lagoon\r\n[Slideshow]\r\nImagesRootPath=%%ThemeDir%%Pictures\r\n' >lagoon/Lagoon.theme
(cd lagoon && "$bin/cabtool" create -z lzx:21 ../Lagoon.themepack Lagoon.theme Pictures/a.jpg Pictures/b.jpg >/dev/null)
"$bin/draw-picture" 1080 1600 4e9a3c 13 meadow/meadow.png
(cd meadow && "$bin/cabtool" create -z lzx:21 ../Meadow.themepack meadow.png >/dev/null)
"$bin/draw-picture" 2560 1080 d08a30 14 dusk/DesktopBackground/img1.jpg
"$bin/draw-picture" 2560 1080 6a3d9a 15 dusk/DesktopBackground/img2.jpg
printf '[Theme]\r\nDisplayName=Dusk\r\n[Control Panel\\Desktop]\r\nWallpaper=%%ThemeDir%%DesktopBackground\\img2.jpg\r\n' >dusk/Dusk.theme
(cd dusk && "$bin/cabtool" create -z lzx:21 ../Dusk.themepack DesktopBackground/img1.jpg DesktopBackground/img2.jpg Dusk.theme >/dev/null)
cp "$root/samples/Autumn.themepack" .

for pack in Autumn Lagoon Meadow Dusk; do
  "$bin/pelmora-thumbnailer" -s 256 "$pack.themepack" "$pack.png"
done

python3 - Autumn.png Lagoon.png Meadow.png Dusk.png "$root/docs/thumbnails.png" <<'PY'
import struct, sys, zlib

def read(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at, idat, width = 8, b'', 0
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    raw, stride, rows, prior = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = prior[x], prior[x - channels] if x >= channels else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prior = line
    return width, height, channels, rows

cell, gap = 256, 24
pictures = [read(p) for p in sys.argv[1:-1]]
width, height = gap + len(pictures) * (cell + gap), cell + 2 * gap
sheet = [bytearray(b'\xf0\xf0\xf0' * width) for _ in range(height)]
for i, (w, h, channels, rows) in enumerate(pictures):
    left, top = gap + i * (cell + gap) + (cell - w) // 2, gap + (cell - h) // 2
    for y in range(h):
        for x in range(w):
            sheet[top + y][3 * (left + x):3 * (left + x) + 3] = rows[y][channels * x:channels * x + 3]
raw = b''.join(b'\x00' + bytes(row) for row in sheet)
chunk = lambda kind, body: struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
open(sys.argv[-1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
                               + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
PY
echo "wrote docs/thumbnails.png"
