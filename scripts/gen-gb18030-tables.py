#!/usr/bin/env python3
"""Writes platform/Gb18030Tables.inc from the C library's GB18030 converter.

The program's codec (platform/TextCodec.cpp) must write the same bytes on every system, and
Windows has no GB18030 converter of its own that we could trust to agree with Linux, so the
mapping is asked once of GNU iconv (through ctypes, not Python's own codec, which is a different
implementation) and kept as data. Run by hand when the mapping is to be renewed:

    python3 scripts/gen-gb18030-tables.py > platform/Gb18030Tables.inc

Besides reading the mapping, the script checks every assumption the codec makes about it (the
encoder is the inverse of the decoder, four-byte codes beyond the BMP are arithmetic, no other
lead byte decodes) and stops with a message when one fails, instead of writing wrong tables.
"""
import ctypes
import ctypes.util
import platform
import struct
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
FAILED = ctypes.c_size_t(-1).value


def open_converter(to, source):
    handle = libc.iconv_open(to, source)
    if handle is None or handle == FAILED:
        sys.exit(f"iconv cannot convert from {source.decode()} to {to.decode()}")
    return handle


TO_UTF32 = open_converter(b"UTF-32LE", b"GB18030")
FROM_UTF32 = open_converter(b"GB18030", b"UTF-32LE")


def convert(handle, data):
    """The whole of `data` converted, or None when the converter rejects any of it."""
    libc.iconv(handle, None, None, None, None)
    source = ctypes.create_string_buffer(data, len(data))
    target = ctypes.create_string_buffer(64)
    inp = ctypes.c_char_p(ctypes.addressof(source))
    in_left = ctypes.c_size_t(len(data))
    outp = ctypes.c_char_p(ctypes.addressof(target))
    out_left = ctypes.c_size_t(64)
    if libc.iconv(handle, ctypes.byref(inp), ctypes.byref(in_left), ctypes.byref(outp),
                  ctypes.byref(out_left)) == FAILED:
        return None
    if libc.iconv(handle, None, None, ctypes.byref(outp), ctypes.byref(out_left)) == FAILED:
        return None
    return target.raw[:64 - out_left.value]


def decode(code):
    """The one code point `code` stands for, or None."""
    out = convert(TO_UTF32, code)
    if out is None or len(out) != 4:
        return None
    return struct.unpack("<I", out)[0]


def encode(code_point):
    return convert(FROM_UTF32, struct.pack("<I", code_point))


def four_byte_code(index):
    """The four-byte code at `index` counted from 81 30 81 30."""
    b4 = index % 10
    index //= 10
    b3 = index % 126
    index //= 126
    b2 = index % 10
    b1 = index // 10
    return bytes([0x81 + b1, 0x30 + b2, 0x81 + b3, 0x30 + b4])


def four_byte_index(code):
    return (((code[0] - 0x81) * 10 + (code[1] - 0x30)) * 126 + (code[2] - 0x81)) * 10 + (code[3] - 0x30)


def fail(message):
    sys.exit("gen-gb18030-tables: " + message)


LEADS = range(0x81, 0xFF)
TRAILS = range(0x40, 0xFF)
BMP_FOUR_BYTE_END = four_byte_index(b"\x85\x30\x81\x30")  # leads 81..84 hold the BMP
BEYOND_BMP_FIRST = four_byte_index(b"\x90\x30\x81\x30")


def main():
    # Two-byte codes: every lead and trail, 0x7F and 0xFF included (they must not decode).
    two_byte = {}
    for lead in LEADS:
        for trail in range(0x00, 0x100):
            code_point = decode(bytes([lead, trail]))
            if code_point is None:
                continue
            if trail not in TRAILS or trail == 0x7F:
                fail(f"{lead:02X}{trail:02X} decodes, but the codec reads it as no two-byte code")
            two_byte[(lead << 8) | trail] = code_point
    for byte in range(0x80, 0x100):
        if decode(bytes([byte])) is not None:
            fail(f"the single byte {byte:02X} decodes")

    # Four-byte codes of the BMP, as runs in which code point and index rise together.
    four_byte = {}
    for index in range(BMP_FOUR_BYTE_END):
        code_point = decode(four_byte_code(index))
        if code_point is not None:
            if code_point > 0xFFFF:
                fail(f"the four-byte code {four_byte_code(index).hex()} lies beyond the BMP")
            four_byte[index] = code_point
    ranges = []
    for index in sorted(four_byte):
        code_point = four_byte[index]
        if ranges and ranges[-1][0] + ranges[-1][2] == index and ranges[-1][1] + ranges[-1][2] == code_point:
            ranges[-1][2] += 1
        else:
            ranges.append([index, code_point, 1])

    # No other lead of a four-byte code decodes, and beyond the BMP the codes are arithmetic.
    for b1 in list(range(0x85, 0x90)) + list(range(0xE4, 0xFF)):
        for b2 in range(0x30, 0x3A):
            for b3 in LEADS:
                for b4 in (0x30, 0x35, 0x39):
                    if decode(bytes([b1, b2, b3, b4])) is not None:
                        fail(f"{bytes([b1, b2, b3, b4]).hex()} decodes")
    if decode(four_byte_code(BEYOND_BMP_FIRST + 0x100000)) is not None:
        fail("a four-byte code after U+10FFFF decodes")

    # The encoder: the inverse of the decoder, the two-byte code first where a character has both.
    inverse = {}
    for index, code_point in four_byte.items():
        inverse.setdefault(code_point, four_byte_code(index))
    beyond_bmp = {}
    for code, code_point in two_byte.items():
        inverse[code_point] = bytes([code >> 8, code & 0xFF])
        if code_point > 0xFFFF:
            beyond_bmp[code] = code_point
    no_code = []
    for code_point in range(0x80, 0x110000):
        if 0xD800 <= code_point <= 0xDFFF:
            continue
        expected = inverse.get(code_point)
        if expected is None and code_point > 0xFFFF:
            expected = four_byte_code(BEYOND_BMP_FIRST + code_point - 0x10000)
            if decode(expected) != code_point:
                fail(f"{expected.hex()} does not decode to U+{code_point:04X}")
        got = encode(code_point)
        if got is None:
            no_code.append(code_point)
        if got != expected:
            fail(f"U+{code_point:04X} encodes as {got.hex() if got else 'nothing'}, not as decoded")

    release = platform.libc_ver()
    out = sys.stdout
    out.write("// Generated by scripts/gen-gb18030-tables.py from the GB18030 converter of the C library\n")
    out.write(f"// ({release[0]} {release[1]}); do not edit. The script checked that the encoder is the inverse\n")
    out.write("// of these tables and that four-byte codes beyond the BMP are arithmetic.\n")
    out.write(f"// Characters without any code: {', '.join(f'U+{c:04X}' for c in no_code)}.\n\n")
    out.write("// The character of each two-byte code, lead 0x81..0xFE by trail 0x40..0xFE; 0 where the code\n")
    out.write("// stands for no character or for one beyond the BMP (kTwoByteBeyondBmp).\n")
    out.write(f"constexpr std::uint16_t kTwoByteToBmp[{len(LEADS)} * {len(TRAILS)}] = {{\n")
    for lead in LEADS:
        values = [two_byte.get((lead << 8) | trail, 0) for trail in TRAILS]
        values = [v if v <= 0xFFFF else 0 for v in values]
        for start in range(0, len(values), 16):
            out.write("    " + " ".join(f"0x{v:04X}," for v in values[start:start + 16]) + "\n")
    out.write("};\n\n")
    out.write("// Two-byte codes that stand for characters beyond the BMP.\n")
    out.write("constexpr TwoByteBeyondBmp kTwoByteBeyondBmp[] = {\n")
    for code in sorted(beyond_bmp):
        out.write(f"    {{0x{code:04X}, 0x{beyond_bmp[code]:05X}}},\n")
    out.write("};\n\n")
    out.write("// Four-byte codes of the BMP: runs of `count` codes from the code at `firstIndex` (counted from\n")
    out.write("// 81 30 81 30) for the characters from `firstCodePoint`, in index order.\n")
    out.write("constexpr FourByteRange kFourByteRanges[] = {\n")
    for index, code_point, count in ranges:
        out.write(f"    {{{index}, 0x{code_point:04X}, {count}}},\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
