#!/usr/bin/env python3
"""Prints the table of src/core/lower.cpp: every simple lower-case mapping of Unicode as runs of
code points that share one offset, either consecutive (step 1) or every other one (step 2)."""
import unicodedata

m = {}
for cp in range(0x110000):
    if 0xD800 <= cp < 0xE000:
        continue
    low = chr(cp).lower()
    if len(low) == 1 and ord(low) != cp:
        m[cp] = ord(low)
m[0x130] = 0x69  # the simple mapping of U+0130; str.lower gives the full one (two code points)

cps = sorted(m)
runs = []
i = 0
while i < len(cps):
    lo = cps[i]
    d = m[lo] - lo
    j = i
    while j + 1 < len(cps) and cps[j + 1] == cps[j] + 1 and m[cps[j + 1]] - cps[j + 1] == d:
        j += 1
    k = i
    while k + 1 < len(cps) and cps[k + 1] == cps[k] + 2 and m[cps[k + 1]] - cps[k + 1] == d:
        k += 1
    if k - i > j - i:
        runs.append((lo, cps[k], d, 2))
        i = k + 1
    else:
        runs.append((lo, cps[j], d, 1))
        i = j + 1

print(f"// Unicode {unicodedata.unidata_version}: {len(m)} mappings in {len(runs)} runs.")
for lo, hi, d, step in runs:
    print(f"    {{0x{lo:04X}, 0x{hi:04X}, {d}, {step}}},")
