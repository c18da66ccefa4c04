"""Sound: the recording of the sound server's output and the measures the
tests take of it (loudness, tones, stretches, where a file plays)."""

import array
import math
import os
import subprocess

from .espera import wait_until

RATE = 44100  # recorded sound: s16le mono at this rate


def samples_from(raw):
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    return samples


def read_wav(path):
    """Decodes a sound file to s16 mono samples at RATE (through sox)."""
    return samples_from(subprocess.run(
        ["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r", str(RATE), "-"],
        stdout=subprocess.PIPE, check=True, timeout=60).stdout)


class Recording:
    """What parec has written so far to `path`."""

    def __init__(self, path):
        self.path = path

    def samples(self):
        """Everything recorded so far: s16 mono samples at RATE."""
        with open(self.path, "rb") as f:
            return samples_from(f.read())

    def mark(self):
        """The number of samples recorded so far, to cut later recordings."""
        return os.path.getsize(self.path) // 2

    def wait(self, until_sample, timeout):
        """Waits until at least `until_sample` samples have been recorded."""
        wait_until(lambda: self.mark() >= until_sample, timeout,
                   "the recording to reach sample %d" % until_sample,
                   seen=lambda: "sample %d" % self.mark())


def rms(samples, start=0, end=None):
    """Root mean square of samples[start:end], 0..32768 scale."""
    part = samples[start:end]
    if not part:
        return 0.0
    return math.sqrt(sum(s * s for s in part) / len(part))


def rms_windows(samples, window):
    """RMS of each consecutive `window`-sample block."""
    return [rms(samples, i, i + window) for i in range(0, len(samples) - window + 1, window)]


def tone_strength(samples, freq, start=0, end=None):
    """Share of the stretch's energy at `freq` Hz (Goertzel): about 1 for a
    pure sine at that frequency, near 0 when it does not sound."""
    part = samples[start:end]
    n = len(part)
    if n == 0:
        return 0.0
    mean_sq = sum(s * s for s in part) / n
    if mean_sq == 0:
        return 0.0
    coeff = 2.0 * math.cos(2.0 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for s in part:
        s1, s2 = s + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return 2.0 * power / (n * n * mean_sq)


def strongest(samples, freqs, start=0, end=None):
    """The frequency in `freqs` that holds most of the stretch's energy."""
    return max(freqs, key=lambda f: tone_strength(samples, f, start, end))


def segments(samples, threshold=300.0, window=441, min_gap=0.08, min_length=0.03):
    """Non-silent stretches as (start, end) sample indices: blocks of
    `window` samples whose RMS exceeds `threshold`, merged across gaps shorter
    than `min_gap` seconds, dropping stretches shorter than `min_length` s."""
    loud = [r > threshold for r in rms_windows(samples, window)]
    spans, start = [], None
    for i, on in enumerate(loud + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            spans.append([start * window, i * window])
            start = None
    merged = []
    for span in spans:
        if merged and span[0] - merged[-1][1] < min_gap * RATE:
            merged[-1][1] = span[1]
        else:
            merged.append(span)
    return [(a, b) for a, b in merged if b - a >= min_length * RATE]


def correlation(a, b):
    """Pearson correlation of two equal-length sequences (0 if either is flat)."""
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    return sab / math.sqrt(saa * sbb) if saa and sbb else 0.0


def locate(recording, sound, start, end, seconds=1.0, block=220):
    """Where the beginning of `sound` plays in recording[start:end]: the
    first `seconds` of it are matched first by loudness envelope (blocks of
    `block` samples), then sample by sample around the best envelope match,
    over the loudest 50 ms of that beginning. Returns (index in recording,
    sample correlation). The game plays the file unchanged but for its gain,
    so where it plays from its first sample the correlation is about 1
    (0.999 and up, a little less when the sound server's buffer ran dry);
    matched elsewhere in a tune, below 0.95."""
    length = int(seconds * RATE) // block * block
    ref_env = [rms(sound, i, i + block) for i in range(0, length, block)]
    rec_env = [rms(recording, i, i + block) for i in range(start, end, block)]
    if len(rec_env) < len(ref_env):
        return None, 0.0
    best = max(range(len(rec_env) - len(ref_env) + 1),
               key=lambda lag: correlation(ref_env, rec_env[lag:lag + len(ref_env)]))
    coarse = start + best * block
    # The loudest 50 ms of the beginning, matched to the sample.
    win = RATE // 20
    loud = max(range(0, length - win + 1, block), key=lambda i: rms(sound, i, i + win))
    piece = sound[loud:loud + win]
    candidates = [c for c in range(coarse - 2 * block, coarse + 2 * block + 1)
                  if c >= 0 and c + loud + win <= len(recording)]
    if not candidates:
        return None, 0.0
    fine = max(candidates, key=lambda c: correlation(piece, recording[c + loud:c + loud + win]))
    return fine, correlation(piece, recording[fine + loud:fine + loud + win])
