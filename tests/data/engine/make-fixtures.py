#!/usr/bin/env python3
"""Writes the small container files the engine tests read. The body is made with the openssl
command (AES-128-ECB, no padding), independently of the program's own cipher. Password: Kelbraxo."""
import struct
import subprocess
from pathlib import Path

HERE = Path(__file__).resolve().parent
KEY = b"Kelbraxo".ljust(16, b"\0")
HEADER_TAG = b"VYK" + struct.pack("<I", 0x006F5954)


def ecb(plain: bytes) -> bytes:
    padded = plain + b"\0" * (-len(plain) % 16)
    return subprocess.run(["openssl", "enc", "-aes-128-ecb", "-nopad", "-K", KEY.hex()],
                          input=padded, capture_output=True, check=True).stdout


def container(plain: bytes, stated_size=None) -> bytes:
    size = len(plain) if stated_size is None else stated_size
    return HEADER_TAG + struct.pack("<q", size) + ecb(plain)


TEXT_1252 = "Grüße aus Köln\r\nPreis: 20 €\r\n".encode("cp1252")
TEXT_UTF8 = "Grüße aus Köln\nPreis: 20 €\n".encode("utf-8")

FIXTURES = {
    "windows-1252.vyk": container(TEXT_1252),
    "utf8-bom.vyk": container(b"\xef\xbb\xbf" + TEXT_UTF8),
    "utf8-plain.vyk": container(TEXT_UTF8),
    "wrong-magic.vyk": b"VYX" + container(b"abc")[3:],
    "lower-case-magic.vyk": b"vyk" + container(b"abc")[3:],
    "wrong-tag.vyk": b"VYK" + struct.pack("<I", 0x006F5955) + container(b"abc")[7:],
    "two-bytes.vyk": b"VY",
    "magic-only.vyk": b"VYK\x54\x59",
    "no-size.vyk": HEADER_TAG + b"\x05\x00\x00",
    "header-only.vyk": HEADER_TAG + struct.pack("<q", 0),
    "header-only-stating-five.vyk": HEADER_TAG + struct.pack("<q", 5),
    "odd-body.vyk": container(b"abcdefghijklmnopq") + b"\x01\x02\x03\x04",
    "negative-size.vyk": container(b"never shown", -7),
    "stated-minus-three.vyk": container(b"never shown", -3),
    "stated-zero.vyk": container(b"never shown", 0),
    "stated-smaller.vyk": container(b"Hello, world", 5),
    "stated-larger.vyk": container(b"Hello", 100),
}

for name, data in FIXTURES.items():
    (HERE / name).write_bytes(data)
