"""When a sound was heard, on the rig's clock: the recording (parec writing
the null sink's monitor to a file, rig/servidores.py) put on time.monotonic(),
the clock XTEST releases are timed on, and where a known sound begins in it.

Aligning the two clocks. The sound server hands parec the sink's sound in
pieces (about every 12 ms here), and parec writes each to the file at once.
A thread of ours looks at the file's length every half millisecond. When a
look at moment t finds N samples, sample N - 1 had reached the file by t:
on the recording's own clock, sample n was heard at t - (N - n) / RATE or
before. Each piece reaches us a little late (the server's, parec's and our
own waking: 0 to 7 ms on a busy machine, now and then far more), never
early; so of the pieces around a moment, the earliest, the least of
t - N / RATE over them, bounds it best, and is what is taken. The null
sink keeps time by the same monotonic clock, give or take about a hundred
parts per million (0.1 ms a second, measured here), so only the pieces
within two seconds either side of a moment are used, and that drift never
adds up. Nor does an underrun move the recording against the clock: the
server holds back what it may still rewrite, so no piece is sent twice
(measured: stopping the program for 0.1 s, five times, moved the bound by
no more than its drift).

How exactly: an onset is put late by at most the delay of the promptest
piece around it, never early. alinhamento() tells, for each moment, how
far apart the bounds from the two seconds before and after it are; they
agree within a millisecond or so. What the bound cannot see is a player's
sound card after the sink: this is the sound as the server gives it out."""

import os
import threading
import time

from rig import RATE, correlation
from rig.som import read_wav, silent_for

LIMIAR = 200  # a sample this loud (of 32768) is no longer silence
JANELA = 2.0  # seconds of pieces either side of a moment


class Relogio:
    """Watches `recording` (rig.som.Recording) grow, from a thread of its
    own, while the `with` block lasts; then puts its samples on the rig's
    clock (time.monotonic())."""

    def __init__(self, recording, intervalo=0.0005):
        self.recording, self.intervalo = recording, intervalo
        self.chegadas = []  # (moment, samples in the file): each new length seen
        self._parar = threading.Event()
        self._linha = threading.Thread(target=self._olha, daemon=True)

    def __enter__(self):
        self._linha.start()
        return self

    def __exit__(self, *_):
        self._parar.set()
        self._linha.join()

    def _olha(self):
        ultimo = -1
        while not self._parar.is_set():
            n = os.path.getsize(self.recording.path) // 2
            t = time.monotonic()
            if n != ultimo:
                self.chegadas.append((t, n))
                ultimo = n
            time.sleep(self.intervalo)

    def _limite(self, de, ate):
        """The least t - N / RATE over the pieces seen between moments
        `de` and `ate`; None when none was."""
        valores = [t - n / RATE for t, n in self.chegadas if de <= t <= ate]
        return min(valores) if valores else None

    def origem(self, instante):
        """The moment the recording's sample 0 was heard, by the pieces
        around `instante`."""
        limite = self._limite(instante - JANELA, instante + JANELA)
        if limite is None:
            raise RuntimeError("the recording did not grow around %.1f s" % instante)
        return limite

    def alinhamento(self, instante):
        """How far apart the bounds from the seconds before and after
        `instante` are, in seconds: the uncertainty of origem() there."""
        antes = self._limite(instante - JANELA, instante)
        depois = self._limite(instante, instante + JANELA)
        return abs(antes - depois) if antes is not None and depois is not None else None

    def amostra(self, instante):
        """The recording's sample heard at `instante`."""
        return int(round((instante - self.origem(instante)) * RATE))

    def instante(self, amostra, perto):
        """The moment sample `amostra` was heard; `perto` is a moment
        within a second or so of it, to choose the pieces by."""
        return self.origem(perto) + amostra / RATE


class Tom:
    """A sound file as the game plays it: where its first sample lands in
    a recording."""

    def __init__(self, caminho):
        self.amostras = read_wav(caminho)
        self.pico = max(abs(s) for s in self.amostras)

    def inicio(self, gravacao, de, ate):
        """The recording's sample where this sound's first sample plays:
        the first sound after sample `de` whose first 20 ms are this
        file's (a part of an earlier sound, played late after a dropout,
        is passed over); None when none begins before `ate`. The game
        plays the file with a gain: the sound's loudest sample gives it,
        and the file's own quiet start is counted back from where the
        recording first gets loud."""
        ate = min(ate, len(gravacao))
        trecho = RATE // 50
        i = de
        while True:
            alto = next((k for k in range(i, ate) if abs(gravacao[k]) > LIMIAR), None)
            if alto is None:
                return None
            ganho = max(abs(s) for s in gravacao[alto:alto + len(self.amostras)]) / self.pico
            proprio = next(k for k, s in enumerate(self.amostras) if abs(s) * ganho > LIMIAR)
            inicio = alto - proprio
            if correlation(self.amostras[:trecho], gravacao[inicio:inicio + trecho]) > 0.9:
                return inicio
            # Past this sound: to the next 2 ms of silence.
            i = alto
            while i < ate and not silent_for(gravacao, i, i + RATE // 500, RATE // 500):
                i += RATE // 500
