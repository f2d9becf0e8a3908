#!/usr/bin/env python3
"""How many pixels of a binary PPM picture (8 bits a sample, on standard
input, as `import -depth 8 ppm:-` writes it) have the colour R G B.

usage: window_colours.py R G B < PICTURE.ppm
"""
import sys

data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:  # P6, width, height, the largest value
    while data[at:at + 1].isspace():
        at += 1
    start = at
    while not data[at:at + 1].isspace():
        at += 1
    fields.append(data[start:at])
if fields[0] != b"P6" or fields[3] != b"255":
    sys.exit("not an 8-bit binary PPM: %r" % fields)
pixels = data[at + 1:]
colour = tuple(int(v) for v in sys.argv[1:4])
print(sum(1 for p in zip(pixels[0::3], pixels[1::3], pixels[2::3]) if p == colour))
