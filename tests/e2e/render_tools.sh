#!/bin/bash
# The artwork exporters of the real binary: --render-figures writes six
# 768 x 768 pictures on an opaque background, --render-pet a transparent
# picture of the bunny; both are the same byte for byte on a second run, and a
# folder that does not exist is an error.
set -euo pipefail

BIN="$1"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
export HOME="$T/home" XDG_CONFIG_HOME="$T/config" XDG_DATA_HOME="$T/data"
mkdir -p "$HOME" "$T/a" "$T/b"

NAMES="hase hase-kichert hase-schlaeft oger paket hase-beutel"

"$BIN" --render-figures "$T/a" >/dev/null 2>&1
"$BIN" --render-figures "$T/b" >/dev/null 2>&1
for n in $NAMES; do
    cmp "$T/a/$n.png" "$T/b/$n.png"
done

"$BIN" --render-pet "$T/pet1.png" 128 >/dev/null 2>&1
"$BIN" --render-pet "$T/pet2.png" 128 >/dev/null 2>&1
cmp "$T/pet1.png" "$T/pet2.png"

"$BIN" --render-icon "$T/icon.png" 256 >/dev/null 2>&1

set +e
"$BIN" --render-figures "$T/fehlt" >/dev/null 2>&1
rc=$?
set -e
if [ "$rc" -ne 1 ]; then
    echo "--render-figures into a missing folder: exit code $rc, expected 1"
    exit 1
fi
set +e
"$BIN" --render-pet "$T/fehlt/pet.png" 64 >/dev/null 2>&1
rc=$?
set -e
if [ "$rc" -ne 1 ]; then
    echo "--render-pet into a missing folder: exit code $rc, expected 1"
    exit 1
fi

python3 - "$T" $NAMES <<'EOF'
import struct, sys, zlib

def read_png(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path + ': no PNG'
    pos, idat = 8, b''
    while pos < len(data):
        ln, typ = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + ln]
        pos += 12 + ln
        if typ == b'IHDR':
            w, h, depth, ctype, _, _, inter = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and inter == 0 and ctype in (2, 6), path + ': unexpected PNG kind'
        elif typ == b'IDAT':
            idat += body
        elif typ == b'IEND':
            break
    ch = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * ch
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - ch] if x >= ch else 0
            b = prev[x]
            c = prev[x - ch] if x >= ch else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line

    def px(x, y):
        v = tuple(rows[y][x * ch:(x + 1) * ch])
        return v if ch == 4 else v + (255,)
    return w, h, px

tmp, names = sys.argv[1], sys.argv[2:]
bg = (246, 246, 250, 255)
for n in names:
    w, h, px = read_png(f'{tmp}/a/{n}.png')
    assert (w, h) == (768, 768), f'{n}: size {w}x{h}'
    for x, y in ((0, 0), (767, 0), (0, 767), (767, 767)):
        assert px(x, y) == bg, f'{n}: corner {x},{y} is {px(x, y)}'
    middle = [px(x, y) for y in range(256, 512, 4) for x in range(256, 512, 4)]
    assert all(p[3] == 255 for p in middle), f'{n}: not opaque in the middle'
    figure = sum(1 for p in middle if p != bg)
    assert figure > len(middle) // 3, f'{n}: only {figure} figure pixels in the middle'

w, h, px = read_png(f'{tmp}/pet1.png')
assert (w, h) == (128, 128), f'pet: size {w}x{h}'
for x, y in ((0, 0), (127, 0), (0, 127), (127, 127)):
    assert px(x, y)[3] == 0, f'pet: corner {x},{y} not transparent'
belly = int(0.93 * 128 - 0.27 * 0.66 * 128)
assert px(64, belly)[3] == 255, 'pet: body not opaque'
assert px(64, belly)[0] > 200, 'pet: body not pale'

w, h, px = read_png(f'{tmp}/icon.png')
assert (w, h) == (256, 256), f'icon: size {w}x{h}'
assert px(0, 0)[3] == 0, 'icon: corner not transparent'
print('render tools ok')
EOF
