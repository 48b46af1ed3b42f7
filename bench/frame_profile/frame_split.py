#!/usr/bin/env python3
"""Splits the main thread's frame time of a profiled saver_soak run by who spends it.

Reads `perf script -F comm,tid,ip,sym,dso` output (call chains recorded with --call-graph dwarf)
on standard input. Only samples of the main thread whose chain passes through the frame step are
counted; the loopback audio pull, which happens after a frame is measured, is left out. Each
sample goes to one owner:
  driver     the leaf is outside the program, under a call of the GL back end (Mesa's work)
  back end   the leaf is in the GL back end's own code
  ours       the leaf is in the rest of the program: scene, update, overlay, sound, maths
  ours/libs  the leaf is in libc, libm or an audio library, called from the rest of the program
Prints one line per owner with its share, and the program's own functions that cost the most.
"""
import collections
import re
import sys

PROGRAM = "saver_soak"
FRAME_RE = re.compile(r"\s*([0-9a-f]+)\s+(.*)\s+\((.*)\)\s*$")


def is_back_end(symbol):
    return symbol.startswith("Gl") or "GlProgram" in symbol or symbol == "BindTexture"


def main():
    owners = collections.Counter()
    own_functions = collections.Counter()
    total = 0
    stack, header = [], None

    def flush():
        nonlocal total
        if not header or not header.startswith(PROGRAM) or not stack:
            return
        symbols = [s for s, _ in stack]
        if not any("FrameStep" in s for s in symbols):
            return
        if any("RenderLoopbackAudio" in s for s in symbols):
            return
        total += 1
        leaf_symbol, leaf_dso = stack[0]
        own = [s for s, d in stack if d.endswith(PROGRAM)]
        first_own = own[0] if own else "?"
        if leaf_dso.endswith(PROGRAM):
            if is_back_end(leaf_symbol):
                owners["back end"] += 1
            else:
                owners["ours"] += 1
                own_functions[leaf_symbol] += 1
        elif is_back_end(first_own):
            owners["driver"] += 1
        else:
            owners["ours/libs"] += 1
            own_functions[first_own + " (in a library)"] += 1

    for line in sys.stdin:
        if not line.strip():
            flush()
            stack, header = [], None
            continue
        if header is None:
            header = line.strip()
            continue
        m = FRAME_RE.match(line)
        if m:
            stack.append((re.sub(r"\+0x[0-9a-f]+$", "", m.group(2)), m.group(3)))
    flush()
    if total == 0:
        print("frame_split: no frame samples")
        return 1
    for name in ("driver", "back end", "ours", "ours/libs"):
        print(f"share_{name.replace(' ', '_').replace('/', '_')}={100.0 * owners[name] / total:.1f}")
    print(f"samples={total}")
    for symbol, count in own_functions.most_common(8):
        print(f"  {100.0 * count / total:5.1f}%  {symbol[:100]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
