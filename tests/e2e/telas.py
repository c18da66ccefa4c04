"""What the player sees of CROMAVEL: where things are drawn, where clicks
land, and how to tell the screens apart in a screenshot.

Places, hit rectangles (inclusive), tones and paths are the game's own, read
from the board's table (tabuleiro.py); references are built from the very
data files the game loads, so generated pictures can change without touching
the tests. The screens' references take the player's language (`idioma`,
"" for the game's own): a picture in that language's folder, when there is
one, in place of the Portuguese one, as the game takes it.
"""

import collections
import gettext
import os
import subprocess
import time

import rig
from tabuleiro import ARQUIVOS, BOTOES, DIFICULDADES, TABULEIRO


def _camada(imagem, onde):
    """A (file, x, y) layer: `imagem` drawn with its top-left at `onde`."""
    return (imagem, int(onde[0]), int(onde[1]))


def _botao(b):
    return _camada(b["imagem"], b["desenho"])


# Hit rectangles (x0, y0, x1, y1), inclusive.
NOVO_JOGO = tuple(BOTOES["novo_jogo"]["alvo"])
REGRAS = tuple(BOTOES["regras"]["alvo"])
SAIR = tuple(BOTOES["sair"]["alvo"])
REINICIAR = tuple(BOTOES["reiniciar_recorde"]["alvo"])
VOLTAR = tuple(BOTOES["voltar"]["alvo"])
FACIL, MEDIO, DIFICIL = (tuple(d["alvo"]) for d in DIFICULDADES)
PACES = [d["tempo"] for d in DIFICULDADES]  # seconds each pad stays lit, by button

# The screens as the game draws them, in its order.
MENU_LAYERS = ([_camada(ARQUIVOS["fundo_menu"], (0, 0))]
               + [_botao(BOTOES[b]) for b in ("novo_jogo", "regras", "sair", "reiniciar_recorde")])
REGRAS_LAYERS = [_camada(ARQUIVOS["fundo_regras"], (0, 0)), _botao(BOTOES["voltar"])]
DIFICULDADE_LAYERS = [_camada(ARQUIVOS["fundo_menu"], (0, 0))] + [_botao(d) for d in DIFICULDADES]


class Pad:
    def __init__(self, p):
        self.cor, self.nome, self.freq = p["cor"], p["nome"], p["tom"]
        self.rect = tuple(p["alvo"])
        self.x, self.y = int(p["desenho"][0]), int(p["desenho"][1])
        self.luz = (int(p["luz"][0]), int(p["luz"][1]))
        self.imagem, self.som = p["imagem"], p["som"]

    @property
    def centre(self):
        return ((self.rect[0] + self.rect[2]) // 2, (self.rect[1] + self.rect[3]) // 2)

    @property
    def probe(self):
        """A 40 x 40 patch in the pad's left half: clear of the countdown
        digits, which are centred on the board and overlap the right pads."""
        return (self.x + 12, self.y + 42, 40, 40)


# Colour number -> pad.
PADS = {p["cor"]: Pad(p) for p in TABULEIRO["pads"]}
PAD_FREQS = [p.freq for p in PADS.values()]
GAMEOVER_FREQ = TABULEIRO["tom_gameover"]

TABULEIRO_LAYERS = ([_camada(ARQUIVOS["fundo_tabuleiro"], (0, 0)), _botao(BOTOES["voltar"])]
                    + [(PADS[c].imagem, PADS[c].x, PADS[c].y)
                       for c in TABULEIRO["ordem_pads"]])
GAMEOVER_AT = _camada(ARQUIVOS["gameover"], TABULEIRO["gameover"])[1:]

# The loading bar: balls drawn at y BOLA["y"], left edges from just right
# of BOLA["x_inicial"] to BOLA["x_final"].
BOLA = TABULEIRO["bola"]

# The countdown's digits: centred on x, their tops at y.
_CONTAGEM = TABULEIRO["contagem"]
_CX, _CY = int(_CONTAGEM["posicao"][0]), int(_CONTAGEM["posicao"][1])
# Areas of the board that nothing but the countdown draws on (right of the
# pads, under the digits' top) and that the score never touches.
CONTAGEM_AREA = (max(p.rect[2] for p in PADS.values()) + 3, _CY + 10, 60, 200)


def inside(rect):
    """A point well inside a hit rectangle."""
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


def no_idioma(r, f, idioma):
    """The data file `f` as the game takes it in `idioma`."""
    if not idioma:
        return f
    pasta, nome = f.rsplit("/", 1)
    traduzido = "%s/%s/%s" % (pasta, idioma, nome)
    return traduzido if r.exists(traduzido) else f


def reference(r, layers, extra=(), idioma=""):
    """The expected picture for `layers` (+ `extra`) using r's data files,
    in `idioma`. A file the run did not leave out on purpose must exist: a
    reference built without it would pass against a blank window."""
    layers = [(no_idioma(r, f, idioma), x, y) for f, x, y in list(layers) + list(extra)]
    for f, _, _ in layers:
        if f not in r.remove and not r.exists(f):
            raise AssertionError("data file %s is missing from %s" % (f, r.data))
    # A garbled or truncated file is drawn as nothing, as a missing one.
    return rig.composite([(r.path(f), x, y) for f, x, y in layers if not r.unreadable(f)],
                         rig.WIDTH, rig.HEIGHT)


def patch_grid(rect, size=24, step=3):
    """Patches of `size` px tiling `rect` (x, y, w, h) every `step` sizes."""
    x, y, w, h = rect
    return [(xx, yy, size, size) for yy in range(y, y + h - size + 1, size * step)
            for xx in range(x, x + w - size + 1, size * step)]


class Screen:
    """A named expected picture and the patches that must match it."""

    def __init__(self, name, ref, patches, tol=6.0):
        self.name, self.ref, self.patches, self.tol = name, ref, patches, tol

    def worst(self, shot):
        """The largest patch difference and its patch."""
        return max((shot.diff(self.ref, p, step=2), p) for p in self.patches)

    def __call__(self, shot):
        return self.worst(shot)[0] <= self.tol

    def explain(self, shot):
        d, p = self.worst(shot)
        return "%s: worst patch %s differs by %.1f (tolerance %.1f)" % (self.name, p, d, self.tol)


def _with_pictures(r, layers, always, idioma=""):
    """Patches over each picture of `layers` that exists and decodes, plus
    `always`."""
    patches = list(always)
    for f, x, y in layers[1:]:
        f = no_idioma(r, f, idioma)
        if r.exists(f) and not r.unreadable(f):
            pic = rig.decode(r.path(f))
            w, h = pic.width, pic.height
            patches.append((x + w // 4, y + h // 4, max(4, w // 2), max(4, h // 2)))
    return patches


# A window at a scale above 1 shows each picture scaled up smoothly, and the
# rig samples it down: along the pictures' edges it differs from the scale-1
# reference by this much more at most.
ESCALADA = 6.0


def _tol(r, tol=6.0):
    """A screen's tolerance for a run at r's scale."""
    return tol if r.scale == 1 else tol + ESCALADA


BACKGROUND_PATCHES = [(20, 20, 40, 40), (700, 20, 40, 40), (400, 80, 40, 40), (600, 300, 40, 40),
                      (450, 480, 40, 40)]


def _nome(nome, idioma):
    return nome + (" in %s" % idioma if idioma else "")


def menu(r, idioma=""):
    ref = reference(r, MENU_LAYERS, idioma=idioma)
    return Screen(_nome("the menu", idioma), ref,
                  _with_pictures(r, MENU_LAYERS, BACKGROUND_PATCHES, idioma), _tol(r))


def regras(r, idioma=""):
    ref = reference(r, REGRAS_LAYERS, idioma=idioma)
    return Screen(_nome("the rules", idioma), ref,
                  _with_pictures(r, REGRAS_LAYERS, BACKGROUND_PATCHES, idioma), _tol(r))


def dificuldade(r, idioma=""):
    ref = reference(r, DIFICULDADE_LAYERS, idioma=idioma)
    return Screen(_nome("the difficulty choice", idioma), ref,
                  _with_pictures(r, DIFICULDADE_LAYERS, BACKGROUND_PATCHES, idioma), _tol(r))


# Rows of the loading picture well clear of the bar of balls.
CARREGANDO_PATCHES = [(20, 20, 40, 40), (700, 20, 40, 40), (400, 80, 40, 40), (450, 480, 40, 40),
                      (20, 500, 40, 40)]


def carregando(r, idioma=""):
    """The loading picture, whatever length its bar of balls has reached."""
    ref = reference(r, [(ARQUIVOS["loading"], 0, 0)], idioma=idioma)
    return Screen(_nome("the loading picture", idioma), ref, CARREGANDO_PATCHES, _tol(r))


def tabuleiro(r, idioma=""):
    """The plain board: no light, no countdown digit (score panel ignored)."""
    ref = reference(r, TABULEIRO_LAYERS, idioma=idioma)
    patches = [p.probe for p in PADS.values()] + [CONTAGEM_AREA, (20, 300, 60, 60),
                                                 (650, 555, 60, 25)]
    return Screen(_nome("the plain board", idioma), ref, patches, _tol(r))


def gameover(r, idioma=""):
    """The game-over picture over the board."""
    pic = rig.decode(r.path(ARQUIVOS["gameover"]))
    ref = reference(r, TABULEIRO_LAYERS, [(ARQUIVOS["gameover"],) + GAMEOVER_AT], idioma)
    x, y = GAMEOVER_AT
    patches = [(x + pic.width * i // 5, y + pic.height * j // 4, 24, 24)
               for i in range(1, 5) for j in range(1, 4)]
    return Screen(_nome("the game-over picture", idioma), ref, patches, _tol(r, 10.0))


def countdown_pixels(shot):
    """Count of bright green (countdown digit) pixels in the digits' area,
    sampled every 3 px, and a coarse signature of their shape."""
    x0, y0, x1, y1 = _CX - 100, _CY - 10, _CX + 100, _CY + 270
    hits, sig = 0, []
    for y in range(y0, y1, 3):
        for x in range(x0, x1, 3):
            r, g, b = shot.pixel(x, y)
            if g > 180 and r < 120 and b < 120:
                hits += 1
                sig.append((x // 15, y // 15))
    return hits, frozenset(sig)


def loading_screen(r):
    """What watch_loading() compares with: the loading picture, the ball and
    the picture's Screen. Make it before the game starts: on a busy machine
    ImageMagick takes longer than the animation lasts."""
    screen = carregando(r)
    ball = rig.decode(r.path(ARQUIVOS["loading_bola"]))
    return screen.ref, ball, screen


def watch_loading(r, ref, ball, screen):
    """Watches the loading picture until the board shows; returns the
    rightmost bar pixel seen in each shot."""
    row = BOLA["y"] + ball.height // 2
    r.wait_for(screen, 30, "the loading picture")
    ends, deadline = [], time.monotonic() + 60
    while True:
        shot = r.screenshot()
        if not screen(shot):
            return ends
        if time.monotonic() >= deadline:
            r.fail("timed out after 60 s waiting for the loading picture to give way; "
                   "bar ends seen: %s" % ends)
        # The balls' run, with 10 px to spare on either side.
        bar = [x for x in range(BOLA["x_inicial"] - 10, BOLA["x_final"] + ball.width + 10, 2)
               if sum(abs(a - b) for a, b in zip(shot.pixel(x, row), ref.pixel(x, row))) > 60]
        ends.append(max(bar) if bar else 0)


def watch_countdown(r, board):
    """Watches the countdown until `board` (the plain board's Screen)
    shows; returns the distinct digit shapes seen in order and the
    recording's length when the first one showed (None without sound)."""
    shapes, first = [], None
    r.wait_for(lambda s: countdown_pixels(s)[0] > 20, 30, "the countdown")
    deadline = time.monotonic() + 60
    # Since when the plain board shows. The game redraws it between two
    # digits, for as long as drawing the next digit takes (a few shots on a
    # busy machine), and after the last one for the round's 0.6 s pause.
    plain_since = None
    while time.monotonic() < deadline:
        now = time.monotonic()
        shot = r.screenshot()
        hits, shape = countdown_pixels(shot)
        if hits > 20 or not board(shot):
            plain_since = None
        elif plain_since is None:
            plain_since = now
        elif now - plain_since >= 0.4:
            return shapes, first
        if hits > 20:
            if first is None and r.recording:
                first = r.audio_mark()
            if not shapes or shapes[-1] != shape:
                shapes.append(shape)
    r.fail("timed out after 60 s waiting for the countdown to end in the plain board; "
           "digits seen: %d" % len(shapes))


class Lights:
    """Tells which pads are lit: each pad's probe brightness against a
    threshold halfway between its unlit and lit look, both composed from
    the game's own pictures (the light is the game's light picture drawn at
    the pad's light position)."""

    def __init__(self, r):
        board = reference(r, TABULEIRO_LAYERS)
        self.unlit, self.threshold = {}, {}
        for cor, p in PADS.items():
            lit = reference(r, TABULEIRO_LAYERS, [(ARQUIVOS["claro"],) + p.luz])
            off, on = board.brightness(*p.probe), lit.brightness(*p.probe)
            if on - off < 6:
                raise AssertionError("the light over the %s pad hardly shows: brightness %.1f -> "
                                     "%.1f" % (p.nome, off, on))
            self.unlit[cor], self.threshold[cor] = off, (off + on) / 2

    def lit(self, shot):
        return frozenset(c for c, p in PADS.items()
                         if shot.brightness(*p.probe, step=2) > self.threshold[c])


def watch(r, lights, until, timeout, what, moments=None):
    """Takes screenshots until until(seen) holds, `seen` being the lit-pad
    set of each shot so far, in order; returns `seen`. With `moments`, the
    time.monotonic() of each shot is added to it. Fails after `timeout`
    seconds."""
    seen, deadline = [], time.monotonic() + timeout
    while not until(seen):
        if time.monotonic() >= deadline or not r.is_running():
            r.fail("%s watching %s; flashes seen: %s"
                   % ("timed out after %.0f s" % timeout if r.is_running() else
                      "the program ended (status %s)" % r.program_proc.returncode,
                      what, flashes(seen)))
        now = time.monotonic()
        seen.append(lights.lit(r.screenshot()))
        if moments is not None:
            moments.append(now)
    return seen


def press_heard(r, lights, cor):
    """Clicks pad `cor` while the game waits for a press, watches its light
    come and go, and returns the tones heard from the click on."""
    pressed = r.audio_mark()
    r.click(*PADS[cor].centre)
    watch(r, lights, lambda seen: flashes(seen) and not seen[-1], 20,
          "the light of the pressed pad")
    r.wait_audio(r.audio_mark() + rig.RATE // 4)
    return tones(r.audio(), pressed)


def flashes(seen):
    """Collapses per-shot lit sets into flashes: a flash starts when a lit
    set appears after a dark shot or replaces a different lit set."""
    return [lit for lit, _, _ in timed_flashes(seen, range(len(seen)))]


def timed_flashes(seen, moments):
    """The flashes of `seen` as (lit set, moment of the first shot that
    showed it, moment of the first shot that no longer did, or None)."""
    out, prev = [], frozenset()
    for lit, moment in zip(seen, moments):
        if lit != prev and out and out[-1][2] is None:
            out[-1][2] = moment
        if lit and lit != prev:
            out.append([lit, moment, None])
        prev = lit
    return [tuple(f) for f in out]


# A sound heard: the pad whose tone it is (None when none is), its onset in
# seconds from the recording's start, its length in seconds (gaps included)
# and the share of that tone in it.
Tone = collections.namedtuple("Tone", "cor onset length strength")


def _pad_tone(samples, parts):
    """(colour or None, strength) of the pad tone that holds most of `parts`."""
    best = max(PAD_FREQS, key=lambda f: rig.strength(samples, f, parts))
    strength = rig.strength(samples, best, parts)
    cor = next(c for c, p in PADS.items() if p.freq == best)
    return (cor if strength > 0.3 else None), strength


def _two_tones(samples):
    """Whether two parts clearly hold two different pads' tones (each long
    enough to tell, and mostly one tone), and so are two sounds."""
    def apart(a, b):
        if min(a[1] - a[0], b[1] - b[0]) < 0.06 * rig.RATE:
            return False
        (ca, sa), (cb, sb) = _pad_tone(samples, [a]), _pad_tone(samples, [b])
        return ca is not None and cb is not None and ca != cb and min(sa, sb) > 0.5
    return apart


def tones(samples, start=0, end=None):
    """The sounds in samples[start:end], each as a Tone (see rig.sounds for
    how a sound split by a dropout is put back together)."""
    out = []
    for s in rig.sounds(samples, start, end, apart=_two_tones(samples)):
        cor, strength = _pad_tone(samples, s.parts)
        out.append(Tone(cor, round(s.onset, 3), round(s.length, 3), round(strength, 3)))
    return out


def countdown_ticks(samples, start):
    """The sounds from sample `start` on up to the first pad tone, and that
    tone (None when none is heard yet): the countdown's ticks and the first
    playback's first tone, when `start` is shortly before the countdown."""
    heard = tones(samples, start)
    first = next((i for i, t in enumerate(heard) if t.cor is not None), None)
    return (heard, None) if first is None else (heard[:first], heard[first])


def describe(heard):
    """Tones as short text: pad name (or ?), onset, length, strength."""
    return ", ".join("%s at %.2f s for %.2f s (%.2f)"
                     % (PADS[t.cor].nome if t.cor is not None else "?", t.onset, t.length,
                        t.strength) for t in heard)


def _numero(onde):
    """Where a right-aligned number of the score panel is drawn, as
    (x, y, w, h): up to three digits left of its right end."""
    placar = TABULEIRO["placar"]
    return (int(onde[0]) - 60, int(onde[1]), 62, placar["tamanho"] + 5)


# The score panel's numbers, in the same font and size.
VALOR_RECORDE = _numero(TABULEIRO["placar"]["valor_recorde"])
VALOR_PONTOS = _numero(TABULEIRO["placar"]["valor_pontos"])


def ink(shot, rect):
    """How much lighter than the dark panel each pixel of `rect` is."""
    x0, y0, w, h = rect
    return [max(0, min(shot.pixel(x, y)) - 60) for y in range(y0, y0 + h)
            for x in range(x0, x0 + w)]


def text_distance(a, b):
    """0 for the same text drawn twice, towards 1 for texts that share no
    strokes (a, b from ink() over same-sized areas)."""
    total = max(sum(a), sum(b))
    return sum(abs(x - y) for x, y in zip(a, b)) / total if total else 0.0


def traducao(r, idioma, texto):
    """One of the game's texts in `idioma`, from the catalogs the game reads
    (the data's locale/); the text itself for the game's own language."""
    if not idioma:
        return texto
    catalogo = gettext.translation("cromavel", r.path("locale"), languages=[idioma])
    return catalogo.gettext(texto)


def escrito(r, texto):
    """`texto` as the score panel writes it (the game's font and size,
    white on black), rendered by ImageMagick."""
    tamanho = TABULEIRO["placar"]["tamanho"]
    raw = subprocess.run([rig.CONVERT, "-background", "black", "-fill", "white", "-font",
                          os.path.realpath(r.path(ARQUIVOS["fonte"])), "-density", "72",
                          "-pointsize", str(tamanho), "label:" + texto, "-depth", "8", "ppm:-"],
                         stdout=subprocess.PIPE, check=True, timeout=60).stdout
    return rig.Image.from_ppm(raw)


def _branco(p):
    """How much of white text a pixel holds: light, and no colour."""
    return max(0, min(p) - 60) if max(p) - min(p) < 70 else 0


def largura_da_tinta(image, rect):
    """Width in pixels of the white strokes in `rect` (x, y, w, h), or 0."""
    x0, y0, w, h = rect
    colunas = [x for x in range(x0, x0 + w)
               if sum(_branco(image.pixel(x, y)) for y in range(y0, y0 + h)) > 150]
    return colunas[-1] - colunas[0] + 1 if colunas else 0


def rotulo(shot, onde):
    """The width of the label the score panel shows right-aligned at `onde`
    (its right end and top); the panel's marks beside it are coloured."""
    x1, y = int(onde[0]), int(onde[1])
    return largura_da_tinta(shot, (603, y, x1 + 4 - 603, TABULEIRO["placar"]["tamanho"] + 8))
