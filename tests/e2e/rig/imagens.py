"""Pictures: screenshots and references as 8-bit RGB, compared by patch.
Files are decoded and composed by ImageMagick."""

import os
import subprocess

# Real ImageMagick, even where a wrapper sits earlier on PATH.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
# ImageMagick converts a whole screen in well under a second.
LIMITE = 60


class Image:
    """An 8-bit RGB picture parsed from binary PPM (P6)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, raw):
        fields, pos = [], 0
        while len(fields) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            if raw[pos:pos + 1] == b"#":
                pos = raw.index(b"\n", pos) + 1
                continue
            end = pos
            while not raw[end:end + 1].isspace():
                end += 1
            fields.append(raw[pos:end])
            pos = end
        magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
        if magic != b"P6" or maxval != 255:
            raise ValueError("not an 8-bit P6 picture: %r maxval %d" % (magic, maxval))
        data = raw[pos + 1:pos + 1 + 3 * width * height]
        if len(data) != 3 * width * height:
            raise ValueError("short PPM data")
        return cls(width, height, data)

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data

    def save(self, path):
        """Writes PNG (or PPM when the name says so)."""
        if path.endswith(".ppm"):
            with open(path, "wb") as f:
                f.write(self.to_ppm())
        else:
            subprocess.run([CONVERT, "ppm:-", path], input=self.to_ppm(), check=True,
                           timeout=LIMITE)

    def sampled(self, n):
        """The picture `n` times smaller each way: pixel (x, y) is this
        one's in the middle of its n x n block, (n x + n // 2, n y + n // 2)."""
        w, h, stride, m = self.width // n, self.height // n, 3 * self.width, n // 2
        out = bytearray(3 * w * h)
        for y in range(h):
            row = self.data[(n * y + m) * stride:(n * y + m + 1) * stride]
            for c in range(3):
                out[3 * w * y + c:3 * w * (y + 1):3] = row[3 * m + c::3 * n][:w]
        return Image(w, h, bytes(out))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def _clip(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            raise ValueError("patch (%d,%d %dx%d) is outside the picture" % (x, y, w, h))
        return x0, y0, x1, y1

    def mean(self, x, y, w, h, step=1):
        """Mean (r, g, b) of the patch with top-left (x, y) and size w x h."""
        x0, y0, x1, y1 = self._clip(x, y, w, h)
        sums, n, d, stride = [0, 0, 0], 0, self.data, 3 * self.width
        for yy in range(y0, y1, step):
            row = yy * stride
            for c in range(3):
                sums[c] += sum(d[row + 3 * x0 + c:row + 3 * x1 + c:3 * step])
            n += len(range(x0, x1, step))
        return tuple(s / n for s in sums)

    def brightness(self, x, y, w, h, step=1):
        return sum(self.mean(x, y, w, h, step)) / 3.0

    def diff(self, other, rect=None, step=1):
        """Mean absolute per-channel difference with `other` over `rect`
        (x, y, w, h; the whole picture when None)."""
        if rect is None:
            rect = (0, 0, self.width, self.height)
        x0, y0, x1, y1 = self._clip(*rect)
        a, b, total, n = self.data, other.data, 0, 0
        sa, sb = 3 * self.width, 3 * other.width
        for yy in range(y0, y1, step):
            ra = a[yy * sa + 3 * x0:yy * sa + 3 * x1]
            rb = b[yy * sb + 3 * x0:yy * sb + 3 * x1]
            for i in range(0, len(ra), 3 * step):
                total += abs(ra[i] - rb[i]) + abs(ra[i + 1] - rb[i + 1]) + abs(ra[i + 2] - rb[i + 2])
                n += 3
        return total / n


def decode(path):
    """Decodes any picture file to an Image."""
    raw = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                         check=True, timeout=LIMITE).stdout
    return Image.from_ppm(raw)


def composite(layers, width, height, base="black"):
    """The picture the game should show: each (file, x, y) drawn in order,
    with its transparency, over a `base` canvas. Missing files are skipped,
    as the game skips them."""
    cmd = [CONVERT, "-size", "%dx%d" % (width, height), "xc:" + base]
    for path, x, y in layers:
        if os.path.exists(path):
            cmd += [path, "-geometry", "%+d%+d" % (x, y), "-composite"]
    cmd += ["-alpha", "off", "-depth", "8", "ppm:-"]
    return Image.from_ppm(subprocess.run(cmd, stdout=subprocess.PIPE, check=True,
                                         timeout=LIMITE).stdout)
