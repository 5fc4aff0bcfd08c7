#!/usr/bin/python3
"""Reads lines of JSON on standard input as a strict reader does: each line
must be valid UTF-8 and one JSON value, with no control character unescaped
in a string, no NaN or Infinity and no name twice in an object. Writes each
value back, one a line, as ASCII JSON with the members in their order, so
that two tools' outputs can be compared; any fault ends with status 1 and a
line naming it."""
import json
import sys


def no_constants(name):
    raise ValueError("not JSON: " + name)


def unique(pairs):
    names = [name for name, _ in pairs]
    if len(names) != len(set(names)):
        raise ValueError("a name twice in one object")
    return dict(pairs)


def main():
    for number, raw in enumerate(sys.stdin.buffer.read().split(b"\n"), start=1):
        if not raw:
            continue
        try:
            text = raw.decode("utf-8", errors="strict")
            value = json.loads(text, strict=True, parse_constant=no_constants, object_pairs_hook=unique)
        except ValueError as e:
            print("line %d: %s: %r" % (number, e, raw), file=sys.stderr)
            return 1
        print(json.dumps(value, ensure_ascii=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
