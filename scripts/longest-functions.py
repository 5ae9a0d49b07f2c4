#!/usr/bin/env python3
"""Lists the longest functions of the given folders (default: Source and Server).

A function is a definition whose body opens with "{" alone at the start of a
line and closes with "}" alone at the start of a line, as the tree is
formatted; lambdas and nested blocks count towards the function they stand in.
Usage: scripts/longest-functions.py [--top N] [--over LINES] [folder ...]
"""
import argparse
import os
import re

SIGNATURE_END = re.compile(r'\)\s*(const)?\s*(noexcept)?\s*(override)?\s*(->\s*[\w:<>&*, ]+)?\s*$')


def functions(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = f.read().split('\n')
    i = 0
    while i < len(lines):
        if lines[i] == '{' and i > 0:
            # The signature is the run of lines above the brace back to a line
            # that starts at column 0 and names something.
            j = i - 1
            while j > 0 and (lines[j].startswith((' ', '\t', ':', ',')) or lines[j] == ''):
                j -= 1
            head = ' '.join(l.strip() for l in lines[j:i])
            end = i + 1
            while end < len(lines) and lines[end] != '}' and not lines[end].startswith('};'):
                end += 1
            if '(' in head and not head.startswith(('namespace', 'struct', 'class', 'enum', 'union')):
                name = head.split('(')[0].split()[-1] if head.split('(')[0].split() else head
                yield name, j + 1, end - j + 1
            i = end + 1
        else:
            i += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--top', type=int, default=10)
    parser.add_argument('--over', type=int, default=0, help='list every function longer than this instead')
    parser.add_argument('folders', nargs='*', default=['Source', 'Server'])
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = []
    for folder in args.folders:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith('.cpp'):
                    path = os.path.join(dirpath, name)
                    for fn, line, length in functions(path):
                        found.append((length, os.path.relpath(path, root), line, fn))
    found.sort(reverse=True)
    if args.over:
        found = [f for f in found if f[0] > args.over]
    else:
        found = found[:args.top]
    for length, path, line, fn in found:
        print(f'{length:5d}  {path}:{line}  {fn}')


if __name__ == '__main__':
    main()
