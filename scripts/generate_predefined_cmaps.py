#!/usr/bin/env python3
"""Compiles the predefined CMap resources into a C++ source file.

    generate_predefined_cmaps.py CMAP_DIR OUTPUT.cpp

CMAP_DIR is the cMap folder of Debian's poppler-data package
(/usr/share/poppler/cMap): Adobe's CMap resources under the BSD-3-Clause
licence, whose notice is reproduced at the top of the generated file.

Each CMap becomes a record with its CIDSystemInfo, /WMode and usecmap parent
and one byte string holding its code spaces and CID mappings in program
order, read with the same rules as the library's CMap parser (comments
dropped, `<`, `>`, `[`, `]` as delimiters, an entry count never read past
the block's end keyword). Parents named through usecmap that are not in the
public set are compiled too, reachable only as parents.

Adobe-GB1-6 is not in poppler-data. Its definition is Adobe-GB1-5 with the
288 CIDs of Supplement 6 (30284-30571) added: one identity range more
(<7700> <776b> 30464), the last Supplement 5 range completed to <76ff>,
the code space widened to <0000> <77ff>, /Supplement 6 and /CIDCount 30572.
"""

import os
import sys

# The predefined CMaps that a PDF may name in /Encoding (ISO 32000-1 9.7.5.2
# and the character collections' CID-to-CID CMaps).
PUBLIC_NAMES = """
83pv-RKSJ-H 90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H 90pv-RKSJ-V Add-RKSJ-H Add-RKSJ-V
Adobe-CNS1-0 Adobe-CNS1-1 Adobe-CNS1-2 Adobe-CNS1-3 Adobe-CNS1-4 Adobe-CNS1-5 Adobe-CNS1-6 Adobe-CNS1-7
Adobe-CNS1-UCS2 Adobe-GB1-0 Adobe-GB1-1 Adobe-GB1-2 Adobe-GB1-3 Adobe-GB1-4 Adobe-GB1-5 Adobe-GB1-6
Adobe-GB1-UCS2 Adobe-Japan1-0 Adobe-Japan1-1 Adobe-Japan1-2 Adobe-Japan1-3 Adobe-Japan1-4 Adobe-Japan1-5
Adobe-Japan1-6 Adobe-Japan1-7 Adobe-Japan1-UCS2 Adobe-Japan2-0 Adobe-KR-0 Adobe-KR-1 Adobe-KR-2 Adobe-KR-3
Adobe-KR-4 Adobe-KR-5 Adobe-KR-6 Adobe-KR-7 Adobe-KR-8 Adobe-KR-9 Adobe-KR-UCS2 Adobe-Korea1-0 Adobe-Korea1-1
Adobe-Korea1-2 Adobe-Korea1-UCS2 B5pc-H B5pc-V CNS-EUC-H CNS-EUC-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V
EUC-H EUC-V Ext-RKSJ-H Ext-RKSJ-V GB-EUC-H GB-EUC-V GB-H GB-V GBK-EUC-H GBK-EUC-V GBK2K-H GBK2K-V GBKp-EUC-H
GBKp-EUC-V GBT-EUC-H GBT-EUC-V GBT-H GBT-V GBTpc-EUC-H GBTpc-EUC-V GBpc-EUC-H GBpc-EUC-V H HKscs-B5-H HKscs-B5-V
Identity-H Identity-V KSC-EUC-H KSC-EUC-V KSCms-UHC-H KSCms-UHC-HW-H KSCms-UHC-HW-V KSCms-UHC-V KSCpc-EUC-H
KSCpc-EUC-V UniAKR-UTF16-H UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF16-H UniCNS-UTF16-V UniGB-UCS2-H UniGB-UCS2-V
UniGB-UTF16-H UniGB-UTF16-V UniGB-UTF32-H UniGB-UTF32-V UniGB-UTF8-H UniGB-UTF8-V UniJIS-UCS2-H UniJIS-UCS2-HW-H
UniJIS-UCS2-HW-V UniJIS-UCS2-V UniJIS-UTF16-H UniJIS-UTF16-V UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF16-H
UniKS-UTF16-V V
""".split()

SECTIONS = {  # begin keyword -> (section number, tokens per entry)
    "begincodespacerange": (0, 2),
    "begincidchar": (1, 2),
    "begincidrange": (2, 3),
    "beginnotdefchar": (3, 2),
    "beginnotdefrange": (4, 3),
}
DELIMITERS = "<>[]"
WHITESPACE = " \t\n\f\r\0"


def tokens(text):
    out = []
    for line in text.replace("\r", "\n").split("\n"):
        cut = line.find("%")
        if cut >= 0:
            line = line[:cut]
        i, n = 0, len(line)
        while i < n:
            c = line[i]
            if c in WHITESPACE:
                i += 1
            elif c == "[" or c == "]":
                out.append(c)
                i += 1
            elif c == "<" or c == ">":
                if i + 1 < n and line[i + 1] == c:
                    out.append(c + c)
                    i += 2
                elif c == ">":
                    out.append(c)
                    i += 1
                else:
                    end = line.find(">", i + 1)
                    end = n - 1 if end < 0 else end
                    out.append(line[i:end + 1])
                    i = end + 1
            else:
                j = i
                while j < n and line[j] not in WHITESPACE and line[j] not in DELIMITERS:
                    j += 1
                out.append(line[i:j])
                i = j
    return out


def code(token):
    if len(token) < 4 or token[0] != "<" or token[-1] != ">":
        return None
    digits = token[1:-1]
    if len(digits) > 8 or len(digits) % 2:
        return None
    try:
        value = int(digits, 16)
    except ValueError:
        return None
    if not all(c in "0123456789abcdefABCDEF" for c in digits):
        return None
    return len(digits) // 2, value


def integer(token):
    text = token[1:] if token.startswith("+") else token
    if not text or not text.isdigit() or not text.isascii():
        return None
    value = int(text)
    return value if value <= 0xFFFFFFFF else None


def is_block_keyword(token):
    return token in SECTIONS or token.startswith("end") and token[3:4] in ("c", "n", "b")


def parse(text):
    t = tokens(text)
    entries = []  # (section, bytes, start, end, cid) in program order
    i = 0
    while i + 1 < len(t):
        count = integer(t[i])
        if count is None or t[i + 1] not in SECTIONS:
            i += 1
            continue
        section, width = SECTIONS[t[i + 1]]
        i += 2
        read = 0
        while read < count and i + width <= len(t):
            piece = t[i:i + width]
            if any(is_block_keyword(p) for p in piece):
                break
            i += width
            read += 1
            first = code(piece[0])
            if first is None:
                continue
            if width == 2 and section == 0:
                last = code(piece[1])
                if last is None or last[0] != first[0]:
                    continue
                entries.append((0, first[0], first[1], last[1], 0))
            elif width == 2:
                cid = integer(piece[1])
                if cid is None or cid > 0xFFFF:
                    continue
                entries.append((section, first[0], first[1], first[1], cid))
            else:
                last = code(piece[1])
                cid = integer(piece[2])
                if last is None or last[0] != first[0] or cid is None or cid > 0xFFFF:
                    continue
                entries.append((section, first[0], first[1], last[1], cid))
    usecmap = None
    for a, b in zip(t, t[1:]):
        if b == "usecmap" and a.startswith("/"):
            usecmap = a[1:]
            break
    return entries, usecmap, t


def system_info(t):
    info = {"registry": None, "ordering": None, "supplement": None, "wmode": None}
    for a, b in zip(t, t[1:]):
        if a == "/Registry" and info["registry"] is None and b.startswith("(") and b.endswith(")"):
            info["registry"] = b[1:-1]
        elif a == "/Ordering" and info["ordering"] is None and b.startswith("(") and b.endswith(")"):
            info["ordering"] = b[1:-1]
        elif a == "/Supplement" and info["supplement"] is None:
            info["supplement"] = integer(b)
        elif a == "/WMode" and info["wmode"] is None:
            info["wmode"] = integer(b)
    return info


def gb1_supplement_6(text):
    replacements = [
        ("/Supplement 5 def", "/Supplement 6 def"),
        ("/CMapName /Adobe-GB1-5 def", "/CMapName /Adobe-GB1-6 def"),
        ("/CIDCount 30284 def", "/CIDCount 30572 def"),
        ("<0000> <76FF>", "<0000> <77FF>"),
        ("19 begincidrange", "20 begincidrange"),
        ("<7600> <764b> 30208", "<7600> <76ff> 30208\n<7700> <776b> 30464"),
    ]
    for old, new in replacements:
        if old not in text:
            raise SystemExit(f"Adobe-GB1-5 does not read as expected: {old!r} not found")
        text = text.replace(old, new, 1)
    return text


def locate(root):
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            found.setdefault(name, os.path.join(folder, name))
    return found


def read(path):
    with open(path, "rb") as handle:
        return handle.read().decode("latin-1")


def encode(entries):
    # One byte section << 3 | code length, then the first and last code in
    # that many big-endian bytes (the last only for ranges), then the CID as
    # two big-endian bytes (not for code spaces).
    out = bytearray()
    for section, width, start, end, cid in entries:
        out.append(section << 3 | width)
        out += start.to_bytes(width, "big")
        if section in (0, 2, 4):
            out += end.to_bytes(width, "big")
        if section != 0:
            out += cid.to_bytes(2, "big")
    return bytes(out)


def c_string(data):
    # Printable bytes as themselves, others as three-digit octal escapes
    # (which cannot swallow a following digit).
    pieces, line = [], []
    for byte in data:
        char = chr(byte)
        if 0x20 <= byte < 0x7F and char not in '"\\?':
            line.append(char)
        else:
            line.append("\\%03o" % byte)
        if len(line) >= 100:
            pieces.append('"' + "".join(line) + '"')
            line = []
    if line:
        pieces.append('"' + "".join(line) + '"')
    return "\n    ".join(pieces) if pieces else '""'


def c_text(value):
    if value is None:
        return "std::nullopt"
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def c_integer(value):
    return "std::nullopt" if value is None else str(value)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    root, output = sys.argv[1], sys.argv[2]
    files = locate(root)
    texts = {}
    for name in PUBLIC_NAMES:
        if name == "Adobe-GB1-6" and name not in files:
            texts[name] = gb1_supplement_6(read(files["Adobe-GB1-5"]))
        elif name in files:
            texts[name] = read(files[name])
        else:
            raise SystemExit(f"CMap {name} not found under {root}")
    records = {}
    pending = list(PUBLIC_NAMES)
    while pending:
        name = pending.pop(0)
        if name in records:
            continue
        entries, usecmap, t = parse(texts[name])
        records[name] = (entries, usecmap, system_info(t))
        if usecmap and usecmap not in texts and usecmap in files:
            texts[usecmap] = read(files[usecmap])
            pending.append(usecmap)
        elif usecmap and usecmap not in records and usecmap in texts:
            pending.append(usecmap)

    public = set(PUBLIC_NAMES)
    with open(output, "w", encoding="ascii") as out:
        out.write("// Generated by scripts/generate_predefined_cmaps.py from Adobe's CMap\n")
        out.write("// resources; do not edit. The resources carry this notice:\n//\n")
        notice = [line for line in read(files["Adobe-GB1-5"]).splitlines() if line.startswith("%%Copyright:")]
        for line in notice:
            out.write("// " + line[len("%%Copyright:"):].strip() + "\n")
        out.write('\n#include "vellox_validation/data/predefined_cmaps.hpp"\n\n')
        out.write("namespace vellox::predefined_cmaps::detail {\n\n")
        for index, name in enumerate(sorted(records)):
            data = encode(records[name][0])
            out.write(f"// {name}\nconstexpr char entries_{index}[] =\n    {c_string(data)};\n\n")
        out.write("extern const PredefinedCmap all_cmaps[] = {\n")
        for index, name in enumerate(sorted(records)):
            entries, usecmap, info = records[name]
            out.write(
                f"    {{{c_text(name)}, {'true' if name in public else 'false'}, {c_text(info['registry'])}, "
                f"{c_text(info['ordering'])}, {c_integer(info['supplement'])}, {c_integer(info['wmode'])}, "
                f"{c_text(usecmap)}, std::string_view(entries_{index}, sizeof(entries_{index}) - 1)}},\n")
        out.write("};\n")
        out.write(f"extern const std::size_t all_cmaps_count = {len(records)};\n\n")
        out.write("}  // namespace vellox::predefined_cmaps::detail\n")


if __name__ == "__main__":
    main()
