#!/usr/bin/python3
"""Write the table entry data test cases of tools/tablefixture.py as seed
files, one payload a file.

    make_seeds.py --out FOLDER
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import tablefixture  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--out', required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, payload in tablefixture.cases().items():
        with open(os.path.join(args.out, name), 'wb') as out:
            out.write(payload)


if __name__ == '__main__':
    main()
