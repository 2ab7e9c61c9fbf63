"""Writes a Windows icon (.ico) from a picture drawn in text: 16 lines of
16 characters, one a pixel, each character a colour of PALETTE ('.' is
transparent); lines starting with '#' are comments. The icon holds the
picture at 16, 32 and 48 pixels, each pixel grown to a square, as 32-bit
images with their transparency, which every Windows since XP shows.

Usage: make_icon.py PICTURE ICON
"""

import struct
import sys

# Blue-grey water and land of a map, a dark frame, white points, a red
# pin and a yellow line: (red, green, blue, alpha).
PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (0x26, 0x32, 0x38, 0xFF),
    "b": (0x4F, 0x8F, 0xBF, 0xFF),
    "w": (0xFF, 0xFF, 0xFF, 0xFF),
    "r": (0xD3, 0x2F, 0x2F, 0xFF),
    "y": (0xFF, 0xD5, 0x4F, 0xFF),
}
SIDE = 16
SCALES = (1, 2, 3)


def read_picture(path):
    with open(path, encoding="ascii") as file:
        rows = [line.rstrip("\n") for line in file if not line.startswith("#")]
    if len(rows) != SIDE or any(len(row) != SIDE for row in rows):
        sys.exit("%s: the picture must be %d lines of %d characters" % (path, SIDE, SIDE))
    for row in rows:
        for pixel in row:
            if pixel not in PALETTE:
                sys.exit("%s: %r is no colour of the palette" % (path, pixel))
    return rows


def image(rows, scale):
    """One icon image: a BITMAPINFOHEADER of twice the height (the colour
    bitmap and the mask after it), the 32-bit pixels bottom row first, then
    the 1-bit AND mask, its rows padded to 32 bits."""
    side = SIDE * scale
    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    for y in reversed(range(side)):
        row = rows[y // scale]
        bits = 0
        mask_row = bytearray()
        for x in range(side):
            red, green, blue, alpha = PALETTE[row[x // scale]]
            pixels += bytes((blue, green, red, alpha))
            bits = bits << 1 | (alpha == 0)
            if x % 8 == 7:
                mask_row.append(bits)
                bits = 0
        mask_row += b"\0" * (-len(mask_row) % 4)
        mask += mask_row
    return header + bytes(pixels) + bytes(mask)


def main():
    picture, output = sys.argv[1:3]
    rows = read_picture(picture)
    images = [(SIDE * scale, image(rows, scale)) for scale in SCALES]
    # ICONDIR, then an ICONDIRENTRY for each image, then the images.
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for side, bitmap in images:
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(bitmap), offset)
        offset += len(bitmap)
    data += b"".join(bitmap for _, bitmap in images)
    with open(output, "wb") as file:
        file.write(data)


if __name__ == "__main__":
    main()
