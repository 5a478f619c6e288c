#!/usr/bin/env python3
"""Writes the demo texture package's images into assets/002/common.package/.

Texture entries carry the extension ".dds" whatever their content; the engine tells PNG,
DDS and GXT apart by signature, so these PNG images are stored under ".dds" names.
Run it again only to change the images; its output is committed.
"""
import pathlib
import struct
import zlib


def png(width, height, pixel):
    rows = b"".join(
        b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    out = pathlib.Path(__file__).resolve().parents[2] / "assets" / "002" / "common.package"
    out.mkdir(parents=True, exist_ok=True)
    # A dark checker, and a flat normal map to go with it.
    checker = png(16, 16, lambda x, y: (60, 52, 44, 255) if (x // 4 + y // 4) % 2 else
                  (24, 20, 18, 255))
    normal = png(16, 16, lambda x, y: (128, 128, 255, 255))
    (out / "checker.dds").write_bytes(checker)
    (out / "checker_n.dds").write_bytes(normal)


if __name__ == "__main__":
    main()
