"""The five archive shapes the bench extracts, made at bench time from a fixed
seed so that every run of the bench sees the same bytes.

Text is made of pseudo-words drawn with Zipf weights, in chunks longer than
Deflate's 32 KB window, so the whole compresses like prose although it is
assembled from a small pool of chunks."""
import functools
import os
import random
import threading
import zipfile

# Bump when the bytes a shape is made of change, so that kept shapes
# (--work) are made again.
GENERATION = 1

MIB = 1024 * 1024
STAMP = (2024, 5, 17, 12, 30, 44)
LETTERS = "etaoinshrdlcumwfgypbvkjxqz"
LETTER_WEIGHTS = [12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0, 4.3, 4.0, 2.8, 2.8,
                  2.4, 2.4, 2.2, 2.0, 2.0, 1.9, 1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1]


class Shape:
    """One archive to extract: `key` names it on the command line, `label`
    in the tables; `make` writes the ZIP."""

    def __init__(self, key, label, make, size):
        self.key, self.label, self.make, self.size = key, label, make, size

    def file_name(self):
        return "%s-%d-g%d.zip" % (self.key, self.size, GENERATION)


def text_chunks(rng, count=48):
    vocabulary = ["".join(rng.choices(LETTERS, LETTER_WEIGHTS, k=rng.choice((1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, 8, 9, 11))))
                  for _ in range(5000)]
    ranks = [1.0 / (rank + 1) for rank in range(len(vocabulary))]
    chunks = []
    for _ in range(count):
        words = rng.choices(vocabulary, ranks, k=14000)
        lines = []
        for start in range(0, len(words), 12):
            line = " ".join(words[start:start + 12])
            lines.append(line[:1].upper() + line[1:] + (".\n" if rng.random() < 0.8 else ",\n"))
        chunks.append("".join(lines).encode("ascii"))
    return chunks


TEXT_LOCK = threading.Lock()


def text_bytes(size, seed=11):
    # Shapes are made in parallel; the two text shapes share their bytes.
    with TEXT_LOCK:
        return cached_text_bytes(size, seed)


@functools.lru_cache(maxsize=4)
def cached_text_bytes(size, seed):
    rng = random.Random(seed)
    chunks = text_chunks(rng)
    parts, total = [], 0
    while total < size:
        chunk = chunks[rng.randrange(len(chunks))]
        parts.append(chunk)
        total += len(chunk)
    return b"".join(parts)[:size]


def member(name, data, method):
    info = zipfile.ZipInfo(name, STAMP)
    info.compress_type = method
    info.external_attr = 0o644 << 16
    return info, data


def write_zip(path, members):
    """Writes beside the target and renames, so that a kept shape is never a
    half-written one."""
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for info, data in members:
            archive.writestr(info, data, compresslevel=6)
    os.replace(partial, path)


def one_text_file(size, method):
    def make(path):
        write_zip(path, [member("text/book.txt", text_bytes(size), method)])
    return make


def random_file(size):
    def make(path):
        write_zip(path, [member("random.bin", random.Random(13).randbytes(size), zipfile.ZIP_DEFLATED)])
    return make


def small_files(count):
    """`count` files of about a kilobyte (log-normal sizes) in 20 x 20
    folders two levels deep, with the folder entries Info-ZIP would write."""
    def make(path):
        rng = random.Random(17)
        pool = text_bytes(4 * MIB, seed=19)
        members, folders = [], set()
        for index in range(count):
            folder = "files/d%02d/s%02d/" % (index % 20, index // 20 % 20)
            parts = folder.split("/")[:-1]
            for depth in range(1, len(parts) + 1):
                prefix = "/".join(parts[:depth]) + "/"
                if prefix not in folders:
                    folders.add(prefix)
                    members.append(member(prefix, b"", zipfile.ZIP_STORED))
            size = min(64 * 1024, max(1, int(rng.lognormvariate(7.0, 1.0))))
            start = rng.randrange(len(pool) - size)
            members.append(member("%sfile%05d.txt" % (folder, index), pool[start:start + size], zipfile.ZIP_DEFLATED))
        write_zip(path, members)
    return make


def one_tiny_file(path):
    write_zip(path, [member("readme.txt", text_bytes(100, seed=23), zipfile.ZIP_DEFLATED)])


def all_shapes(quick):
    """In the order of the tables; --quick makes each a tenth as large."""
    text = 20 * MIB if quick else 200 * MIB
    noise = 10 * MIB if quick else 100 * MIB
    files = 2000 if quick else 20000
    return [
        Shape("text", "%d MB text, deflated" % (text // MIB), one_text_file(text, zipfile.ZIP_DEFLATED), text),
        Shape("stored", "%d MB text, stored" % (text // MIB), one_text_file(text, zipfile.ZIP_STORED), text),
        Shape("small", "{:,} small files".format(files), small_files(files), files),
        Shape("random", "%d MB random, deflated" % (noise // MIB), random_file(noise), noise),
        Shape("tiny", "one 100-byte file", one_tiny_file, 100),
    ]
