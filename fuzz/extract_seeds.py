#!/usr/bin/env python3
"""Writes seed inputs for the fuzz targets from the string literals of the repository's tests.

The tests hold the app's real examples of outside input inline (JSON replies, chat envelopes, push payloads,
page addresses), so the seeds come from there rather than from copies kept beside the fuzz targets. Adjacent
literals are joined as the compiler joins them, so an envelope written over several lines is one seed.

Usage: extract_seeds.py KIND OUT_DIR FILE...   (KIND: json, envelope, push, device, address)
"""
import hashlib
import json
import os
import re
import sys

TOKEN = re.compile(r'R"([^(\s]{0,16})\(|"|//[^\n]*|/\*.*?\*/|\'(?:\\.|[^\\\'])*\'', re.S)
ESCAPES = {'n': b'\n', 't': b'\t', 'r': b'\r', '0': b'\0', '"': b'"', "'": b"'", '\\': b'\\', '?': b'?',
           'a': b'\a', 'b': b'\b', 'f': b'\f', 'v': b'\v'}


def ordinary(text, pos):
    """The bytes of the ordinary literal whose body starts at pos, and the position after its closing quote."""
    out = bytearray()
    while pos < len(text):
        c = text[pos]
        if c == '"':
            return bytes(out), pos + 1
        if c == '\\':
            nxt = text[pos + 1]
            if nxt == 'x':
                m = re.match(r'[0-9a-fA-F]+', text[pos + 2:])
                out.append(int(m.group(0), 16) & 0xFF)
                pos += 2 + len(m.group(0))
                continue
            if nxt in '01234567':
                m = re.match(r'[0-7]{1,3}', text[pos + 1:])
                out.append(int(m.group(0), 8) & 0xFF)
                pos += 1 + len(m.group(0))
                continue
            out += ESCAPES.get(nxt, nxt.encode())
            pos += 2
            continue
        out += c.encode()
        pos += 1
    return bytes(out), pos


def literals(text):
    """Every string expression of a source: runs of adjacent literals, joined."""
    pos, run, last_end = 0, None, -1
    while True:
        m = TOKEN.search(text, pos)
        if not m:
            break
        tok = m.group(0)
        if tok.startswith('//') or tok.startswith('/*') or tok.startswith("'"):
            pos = m.end()
            continue
        if tok.startswith('R"'):
            end = text.find(')' + m.group(1) + '"', m.end())
            if end < 0:
                break
            value, after = text[m.end():end].encode(), end + len(m.group(1)) + 2
        else:
            value, after = ordinary(text, m.end())
        joined = run is not None and text[last_end:m.start()].strip() == ''
        if joined:
            run += value
        else:
            if run is not None:
                yield run
            run = value
        last_end, pos = after, after
    if run is not None:
        yield run


def as_json(value):
    try:
        return json.loads(value.decode('utf-8'))
    except (UnicodeDecodeError, ValueError):
        return None


def wanted(kind, value):
    stripped = value.strip()
    if kind == 'envelope':
        return b'<message' in value
    if kind == 'address':
        return re.match(rb'^[A-Za-z][A-Za-z0-9+.-]*:', stripped) is not None and len(stripped) < 2048
    if not stripped[:1] in (b'{', b'['):
        return False
    parsed = as_json(value)
    if kind == 'json':
        return parsed is not None
    if kind == 'push':
        return isinstance(parsed, dict) and 'aps' in parsed
    if kind == 'device':
        return isinstance(parsed, dict) and bool({'screen', 'machine', 'reachability', 'location'} & parsed.keys())
    raise SystemExit('unknown kind ' + kind)


def main():
    kind, out_dir, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    written = 0
    for path in files:
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for value in literals(text):
            if not wanted(kind, value):
                continue
            digest = hashlib.sha1(value).hexdigest()
            if kind == 'json':
                # The reply target takes its reply class from the first byte; spread the replies over them.
                value = bytes([int(digest[:2], 16)]) + value
            with open(os.path.join(out_dir, 'test-' + digest[:16]), 'wb') as out:
                out.write(value)
            written += 1
    print(f'{kind}: {written} seeds from {len(files)} files')


if __name__ == '__main__':
    main()
