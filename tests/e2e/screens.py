"""Pictures as rows of 0xRRGGBB values: screenshots of an X server as `xwd`
writes them (ZPixmap, 24 or 32 bits a pixel), the PNG snapshots of the
headless display (8-bit RGB or RGBA), and a PNG writer for looking at one
when a test fails."""
import struct
import zlib

FIELDS = 25


def read_xwd(data):
    """(width, height, pixels): pixels[y][x] is 0xRRGGBB."""
    header = struct.unpack(">%dI" % FIELDS, data[:FIELDS * 4])
    header_size, version, pixmap_format = header[0], header[1], header[2]
    width, height = header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    colors = header[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("not a true-colour ZPixmap screenshot")
    start = header_size + colors * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = []
        for x in range(width):
            value = int.from_bytes(line[x * step:(x + 1) * step], order)
            row.append((channel(value, red_mask) << 16) | (channel(value, green_mask) << 8) | channel(value, blue_mask))
        rows.append(row)
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + b"".join(struct.pack(">I", p)[1:] for p in row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def _unfilter(kind, line, prior, step):
    for x in range(len(line)):
        a = line[x - step] if x >= step else 0
        b = prior[x]
        c = prior[x - step] if x >= step else 0
        if kind == 1:
            line[x] = (line[x] + a) & 255
        elif kind == 2:
            line[x] = (line[x] + b) & 255
        elif kind == 3:
            line[x] = (line[x] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    return line


def read_png(data):
    """(width, height, pixels) of an 8-bit RGB or RGBA PNG without interlace."""
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _c, _f, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("not an 8-bit RGB picture")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    step = 3 if colour == 2 else 4
    rows, prior, at = [], bytearray(width * step), 0
    for _ in range(height):
        line = _unfilter(raw[at], bytearray(raw[at + 1:at + 1 + width * step]), prior, step)
        at += 1 + width * step
        rows.append([(line[x * step] << 16) | (line[x * step + 1] << 8) | line[x * step + 2] for x in range(width)])
        prior = line
    return width, height, rows
