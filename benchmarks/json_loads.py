"""Times Python's json.loads on one document: the best of ROUNDS parses, in seconds.

The document's bytes are taken one to one as characters (as the update utility reads them);
that decoding is done once, outside the timing, so only the parse itself is measured.
Usage: json_loads.py DOCUMENT ROUNDS
"""
import json
import sys
import time


def main(path, rounds):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        value = json.loads(text)
        del value
        best = min(best, time.perf_counter() - start)
    print(f"{best:.9f}")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
