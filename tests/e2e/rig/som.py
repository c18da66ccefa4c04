"""Sound: the recording of the sound server's output and the measures the
tests take of it (loudness, tones, stretches, where a file plays)."""

import array
import math
import os
import subprocess

from .espera import say, wait_until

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


class Heard(array.array):
    """A run's recorded samples (array of "h"), with the dropouts found in
    them so far: `gaps` maps a gap's first sample to its length, shared by
    every read of one recording, so each is told once."""


class Recording:
    """What parec has written so far to `path`."""

    def __init__(self, path):
        self.path = path
        self.gaps = {}

    def samples(self):
        """Everything recorded so far: s16 mono samples at RATE, which
        sounds() tells the dropouts it finds in (see Heard)."""
        heard = Heard("h")
        with open(self.path, "rb") as f:
            raw = f.read()
        heard.frombytes(raw[:len(raw) // 2 * 2])
        heard.gaps = self.gaps
        return heard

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


def loud_parts(samples, start=0, end=None, threshold=300.0, window=441):
    """Where samples[start:end] sounds, as (start, end) indices into
    `samples`: runs of `window`-sample blocks whose RMS exceeds `threshold`."""
    end = len(samples) if end is None else min(end, len(samples))
    parts, begun, i = [], None, start
    for i in range(start, end - window + 1, window):
        if rms(samples, i, i + window) > threshold:
            if begun is None:
                begun = i
        elif begun is not None:
            parts.append((begun, i))
            begun = None
    if begun is not None:
        parts.append((begun, i + window))
    return parts


def strength(samples, freq, parts):
    """Share of the energy of `parts` ((start, end) pairs) at `freq` Hz, each
    part measured alone and weighted by its energy. Measured across a
    dropout (see sounds()), the part played late would be out of phase with
    the part before it, and the two would cancel in one measure."""
    total = weighted = 0.0
    for a, b in parts:
        energy = sum(s * s for s in samples[a:b])
        total += energy
        weighted += energy * tone_strength(samples, freq, a, b)
    return weighted / total if total else 0.0


# Parts closer than this many seconds are parts of one sound (see sounds()).
JOIN = 0.15


def silent_for(samples, start, end, length, level=4):
    """Whether samples[start:end] holds `length` samples in a row no louder
    than `level`."""
    run = 0
    for s in samples[start:end]:
        run = run + 1 if -level <= s <= level else 0
        if run >= length:
            return True
    return False


class Sound:
    """One sound heard: its loud parts, as (start, end) sample indices."""

    def __init__(self, parts):
        self.parts = list(parts)

    @property
    def onset(self):
        """Seconds from the recording's start to its first part."""
        return self.parts[0][0] / RATE

    @property
    def length(self):
        """Seconds from its first sample to its last, gaps included."""
        return (self.parts[-1][1] - self.parts[0][0]) / RATE

    @property
    def sounding(self):
        """Seconds it was heard, gaps left out."""
        return sum(b - a for a, b in self.parts) / RATE


def sounds(samples, start=0, end=None, join=JOIN, apart=None, threshold=300.0, min_length=0.02):
    """The sounds in samples[start:end], in order, as Sound objects.

    A sound may reach the recording in parts. When the game's sound thread
    waits for a CPU longer than the few tens of milliseconds of sound that
    the server holds for it, the server plays silence (an underrun, which it
    logs) and the rest of the sound follows once the thread catches up:
    later, none of it lost. Beside two busy processes such a gap lasts tens
    of milliseconds, while two sounds of the game are never closer than
    0.3 s (a 0.28 s tone every 0.6 s at the fastest pace; countdown ticks
    1.2 s apart). So parts less than `join` s apart are one sound, unless
    apart(part, next_part) tells two sounds: a dropout adds no sound, and
    two sounds are not taken for one, so a wrong count still shows. Sounds
    heard for less than `min_length` s in all are dropped.

    In a run's recording (Heard), each dropout inside a sound kept is told
    on stderr, once: a busy machine's gaps are heard, not only forgiven. A
    dropout is silence, as the server plays it: a quiet stretch without 2 ms
    of it (a sound's own fading tail) is not one."""
    joined = []
    for part in loud_parts(samples, start, end, threshold):
        last = joined[-1] if joined else None
        if (last and part[0] - last[-1][1] < join * RATE
                and not (apart and apart(last[-1], part))):
            last.append(part)
        else:
            joined.append([part])
    found = [s for s in (Sound(parts) for parts in joined) if s.sounding >= min_length]
    told = getattr(samples, "gaps", None)
    if told is not None:
        for s in found:
            for (_, a), (b, _) in zip(s.parts, s.parts[1:]):
                if a not in told and silent_for(samples, a, b, RATE // 500):
                    told[a] = b - a
                    say("e2e: gap heard: %.0f ms of silence in a sound, %.2f s into the recording"
                        % (1000.0 * (b - a) / RATE, a / RATE))
    return found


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
    (0.999 and up); matched elsewhere in a tune, below 0.95.

    A dropout (see sounds()) spoils the match of the part of the beginning
    it falls in, and plays what follows it later: so up to three loud pieces
    of the beginning are tried in turn, each found by its own 0.2 s envelope
    within a second of the whole beginning's match, and the best match is
    returned."""
    length = int(seconds * RATE) // block * block
    ref_env = [rms(sound, i, i + block) for i in range(0, length, block)]
    rec_env = [rms(recording, i, i + block) for i in range(start, end, block)]
    if len(rec_env) < len(ref_env):
        return None, 0.0
    best = max(range(len(rec_env) - len(ref_env) + 1),
               key=lambda lag: correlation(ref_env, rec_env[lag:lag + len(ref_env)]))
    win, span = RATE // 20, RATE // 5 // block
    by_loudness = sorted(range(0, length - win + 1, block), key=lambda i: -rms(sound, i, i + win))
    pieces = []
    for i in by_loudness:
        if len(pieces) < 3 and all(abs(i - j) >= win for j in pieces):
            pieces.append(i)
    found = (None, 0.0)
    for loud in pieces:
        # Blocks of the recording are counted from `start`; the piece's own
        # envelope, where the whole beginning's match puts it, give or take
        # a second.
        env = [rms(sound, i, i + block) for i in range(loud, loud + span * block, block)]
        at = best + loud // block
        lags = [k for k in range(at - RATE // block, at + RATE // block + 1)
                if 0 <= k and k + span <= len(rec_env)]
        if not lags:
            continue
        lag = max(lags, key=lambda k: correlation(env, rec_env[k:k + span]))
        coarse = start + lag * block - loud
        candidates = [c for c in range(coarse - 2 * block, coarse + 2 * block + 1)
                      if c + loud >= 0 and c + loud + win <= len(recording)]
        fine = max(candidates, key=lambda c: correlation(sound[loud:loud + win],
                                                         recording[c + loud:c + loud + win]))
        corr = correlation(sound[loud:loud + win], recording[fine + loud:fine + loud + win])
        if corr > found[1]:
            found = (fine, corr)
        if corr > 0.99:
            break
    return found
