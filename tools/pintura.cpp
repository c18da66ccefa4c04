/*
 * Builds pictures on the CPU in two stages: drawing becomes coverage masks, and masks then decide
 * where colour goes in a picture. Allegro shapes and text are drawn four times too large inside
 * mascara() and averaged down to one value per pixel; the mask functions blur, shift and combine
 * the results. The picture's methods blend through those masks, keeping colours premultiplied so
 * that no channel should exceed its pixel's alpha. Allegro and its font and image addons must be
 * started by the caller, and text or polygons must be drawn from within the callback given to
 * mascara(), which sets the target and scale.
 */
#include "pintura.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace pintura {

// Alpha is blended too, and t is not clamped: 0 gives `de`, 1 gives `para`, and values outside
// that range overshoot.
Cor mistura(Cor de, Cor para, float t) {
    return {de.r + (para.r - de.r) * t, de.g + (para.g - de.g) * t, de.b + (para.b - de.b) * t,
            de.a + (para.a - de.a) * t};
}

// The white target borrows c.a, so only the colour moves and the alpha stays as it was.
Cor clareia(Cor c, float t) { return mistura(c, {1, 1, 1, c.a}, t); }
Cor escurece(Cor c, float t) { return mistura(c, {0, 0, 0, c.a}, t); }

namespace {

// Fonts are cached by file and whole pixel size and stay loaded, so callers must not destroy them.
// Sizes that round alike share one font: 10 and 10.1 both give 40 px. A font that cannot load ends
// the program.
ALLEGRO_FONT* fonte(const char* arquivo, float tamanho) {
    static std::map<std::pair<std::string, int>, ALLEGRO_FONT*> cache;
    const int px = int(std::lround(tamanho * ESCALA));
    auto chave = std::make_pair(std::string(arquivo), px);
    auto it = cache.find(chave);
    if (it != cache.end()) return it->second;
    ALLEGRO_FONT* f = al_load_ttf_font(arquivo, px, 0);
    if (!f) {
        (void)std::fprintf(stderr, "gerador: cannot load font %s\n", arquivo);
        std::exit(1);
    }
    cache[chave] = f;
    return f;
}

void usaTransformacaoEscalada() {
    ALLEGRO_TRANSFORM t;
    al_identity_transform(&t);
    al_scale_transform(&t, ESCALA, ESCALA);
    al_use_transform(&t);
}

// Three box passes approximate a Gaussian; `k` is the box half-width.
void desfocaEmCaixa(std::vector<float>& v, int l, int h, int k, bool horizontal) {
    std::vector<float> linha;
    const int n = horizontal ? l : h, linhas = horizontal ? h : l;
    linha.resize(n);
    for (int j = 0; j < linhas; ++j) {
        auto at = [&](int i) -> float& {
            return horizontal ? v[size_t(j) * l + i] : v[size_t(i) * l + j];
        };
        // The line is copied first because the results overwrite it while the window still needs
        // the original values behind it.
        for (int i = 0; i < n; ++i) linha[i] = at(i);
        double soma = 0;
        // Pixels past the ends count as zero yet the divisor stays 2k+1, so coverage fades at the
        // picture's border: with k = 1, a line of ones starts with 2/3.
        for (int i = -k; i <= k; ++i)
            if (i >= 0 && i < n) soma += linha[i];
        for (int i = 0; i < n; ++i) {
            at(i) = float(soma / (2 * k + 1));
            // Sliding the window drops one value and takes in one, so the cost per pixel does not
            // grow with k.
            const int sai = i - k, entra = i + k + 1;
            if (sai >= 0) soma -= linha[sai];
            if (entra < n) soma += linha[entra];
        }
    }
}

}  // namespace

Mascara mascara(int l, int h, const std::function<void()>& desenho) {
    ALLEGRO_BITMAP* anterior = al_get_target_bitmap();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    ALLEGRO_BITMAP* grande = al_create_bitmap(l * ESCALA, h * ESCALA);
    if (!grande) {
        (void)std::fprintf(stderr, "gerador: cannot create a %dx%d bitmap\n", l * ESCALA,
                           h * ESCALA);
        std::exit(1);
    }
    al_set_target_bitmap(grande);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // A transform belongs to the current target bitmap, so this must follow al_set_target_bitmap.
    usaTransformacaoEscalada();
    desenho();

    Mascara m(l, h);
    ALLEGRO_LOCKED_REGION* r =
        al_lock_bitmap(grande, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            unsigned soma = 0;
            for (int sy = 0; sy < ESCALA; ++sy) {
                // The pitch may be negative when rows are stored bottom up, hence the signed
                // offset.
                const uint8_t* linha = static_cast<const uint8_t*>(r->data) +
                                       std::ptrdiff_t(y * ESCALA + sy) * r->pitch;
                for (int sx = 0; sx < ESCALA; ++sx) soma += linha[(x * ESCALA + sx) * 4 + 3];
            }
            // Only alpha is averaged. With 8 of the 16 samples opaque, 2040 / 4080 gives 0.5.
            m.ref(x, y) = soma / (255.0f * ESCALA * ESCALA);
        }
    al_unlock_bitmap(grande);
    al_destroy_bitmap(grande);
    if (anterior) al_set_target_bitmap(anterior);
    return m;
}

void escreve(const char* arquivoFonte, float tamanho, float x, float y, int alinhamento,
             const std::string& texto) {
    // Glyphs are bitmaps: scaling them would blur, so draw them at full size.
    ALLEGRO_TRANSFORM t;
    al_identity_transform(&t);
    al_use_transform(&t);
    al_draw_text(fonte(arquivoFonte, tamanho), al_map_rgb(255, 255, 255), x * ESCALA, y * ESCALA,
                 alinhamento, texto.c_str());
    // Puts the scale back so that shapes drawn after the text still use picture pixels.
    usaTransformacaoEscalada();
}

float topoParaBase(const char* arquivoFonte, float tamanho, float base) {
    return base - al_get_font_ascent(fonte(arquivoFonte, tamanho)) / float(ESCALA);
}

float linhaBaseCentrada(const char* arquivoFonte, float tamanho, float cy) {
    int bx, by, bw, bh;
    al_get_text_dimensions(fonte(arquivoFonte, tamanho), "H", &bx, &by, &bw, &bh);
    // y grows downwards, so the baseline lies half a capital's height below cy: an H 40 px high at
    // full scale puts it at cy + 5.
    return cy + bh / 2.0f / ESCALA;
}

float larguraTexto(const char* arquivoFonte, float tamanho, const std::string& texto) {
    return al_get_text_width(fonte(arquivoFonte, tamanho), texto.c_str()) / float(ESCALA);
}

void desenhaPoligono(const std::vector<float>& xy) {
    // A fan from the centroid: right for any shape seen whole from its
    // centre (triangles, diamonds, stars), whatever the vertex order.
    const int n = int(xy.size() / 2);
    float cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        cx += xy[2 * size_t(i)] / n;
        cy += xy[2 * size_t(i) + 1] / n;
    }
    for (int i = 0; i < n; ++i) {
        // The last vertex joins the first, closing the outline. An empty list skips both loops, so
        // nothing is divided by zero.
        const int j = (i + 1) % n;
        al_draw_filled_triangle(cx, cy, xy[2 * size_t(i)], xy[2 * size_t(i) + 1], xy[2 * size_t(j)],
                                xy[2 * size_t(j) + 1], al_map_rgb(255, 255, 255));
    }
}

Mascara desfoca(const Mascara& m, float raio) {
    Mascara r = m;
    // `raio` 6 gives k = 3, a 7-pixel box. The minimum of 1 means even a zero radius blurs a
    // little.
    const int k = std::max(1, int(std::lround(raio / 2)));
    for (int passo = 0; passo < 3; ++passo) {
        desfocaEmCaixa(r.v, r.l, r.h, k, true);
        desfocaEmCaixa(r.v, r.l, r.h, k, false);
    }
    return r;
}

Mascara desloca(const Mascara& m, float dx, float dy) {
    Mascara r(m.l, m.h);
    // floor, not truncation, keeps the fractions in 0..1 for negative shifts too: dx = -0.25 gives
    // ix = -1 and fx = 0.75, so each pixel takes a quarter of its right neighbour and three
    // quarters of itself.
    const int ix = int(std::floor(dx)), iy = int(std::floor(dy));
    const float fx = dx - ix, fy = dy - iy;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.l; ++x) {
            const int sx = x - ix, sy = y - iy;
            r.ref(x, y) = (1 - fx) * (1 - fy) * m.em(sx, sy) + fx * (1 - fy) * m.em(sx - 1, sy) +
                          (1 - fx) * fy * m.em(sx, sy - 1) + fx * fy * m.em(sx - 1, sy - 1);
        }
    return r;
}

// Both masks must have the same size, since they are paired by index; the same holds for vezes().
Mascara menos(const Mascara& a, const Mascara& b) {
    Mascara r = a;
    for (size_t i = 0; i < r.v.size(); ++i) r.v[i] = a.v[i] * (1 - b.v[i]);
    return r;
}

Mascara vezes(const Mascara& a, const Mascara& b) {
    Mascara r = a;
    for (size_t i = 0; i < r.v.size(); ++i) r.v[i] = a.v[i] * b.v[i];
    return r;
}

float luz(const Mascara& relevo, int x, int y) {
    // Central differences give the slope. One that climbs to the right faces the light: gx = 0.2
    // with gy = 0 returns about 0.14. Heights outside the mask read as zero.
    const float gx = (relevo.em(x + 1, y) - relevo.em(x - 1, y)) / 2;
    const float gy = (relevo.em(x, y + 1) - relevo.em(x, y - 1)) / 2;
    return -(gx * -0.7071f + gy * -0.7071f);
}

Imagem::Imagem(int largura, int altura)
    : l(largura), h(altura), p(size_t(largura) * altura, Cor{0, 0, 0, 0}) {}

void Imagem::preenche(const Mascara& m, const std::function<Cor(int, int)>& cor, float opacidade) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            const float c = m.em(x, y) * opacidade;
            if (c <= 0) continue;
            const Cor f = cor(x, y);
            // `cor` returns straight colour, and multiplying by `a` premultiplies it. The clamp
            // keeps an opacity above 1 from giving the background a negative weight.
            const float a = std::clamp(f.a * c, 0.0f, 1.0f);
            Cor& d = p[size_t(y) * l + x];
            d = {f.r * a + d.r * (1 - a), f.g * a + d.g * (1 - a), f.b * a + d.b * (1 - a),
                 a + d.a * (1 - a)};
        }
}

void Imagem::preenche(const Mascara& m, Cor cor, float opacidade) {
    preenche(
        m, [cor](int, int) { return cor; }, opacidade);
}

void Imagem::soma(const Mascara& m, Cor cor, float forca) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            const float c = m.em(x, y) * forca * cor.a;
            if (c <= 0) continue;
            Cor& d = p[size_t(y) * l + x];
            // Alpha must grow first, because the new value is the ceiling for the three channels.
            d.a = std::min(1.0f, d.a + c);
            d.r = std::min(d.a, d.r + cor.r * c);
            d.g = std::min(d.a, d.g + cor.g * c);
            d.b = std::min(d.a, d.b + cor.b * c);
        }
}

void Imagem::sombreia(const Mascara& onde, const Mascara& relevo, float forca) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            const float c = onde.em(x, y);
            if (c <= 0) continue;
            // Clamped before coverage is applied, so 1 + s cannot go negative for coverage up to
            // 1.
            const float s = std::clamp(luz(relevo, x, y) * forca, -1.0f, 1.0f) * c;
            Cor& d = p[size_t(y) * l + x];
            if (s > 0) {
                // In premultiplied terms white is d.a, not 1: red 0.2 at alpha 0.6 with s = 0.5
                // becomes 0.4. Alpha itself is left alone.
                d.r += (d.a - d.r) * s;
                d.g += (d.a - d.g) * s;
                d.b += (d.a - d.b) * s;
            } else {
                d.r *= 1 + s;
                d.g *= 1 + s;
                d.b *= 1 + s;
            }
        }
}

void Imagem::sobre(const Imagem& o, int dx, int dy, float opacidade) {
    for (int y = 0; y < o.h; ++y)
        for (int x = 0; x < o.l; ++x) {
            const int tx = x + dx, ty = y + dy;
            // Offsets may be negative; whatever falls outside this picture is skipped.
            if (tx < 0 || ty < 0 || tx >= l || ty >= h) continue;
            const Cor s = o.p[size_t(y) * o.l + x];
            const float a = s.a * opacidade;
            Cor& d = p[size_t(ty) * l + tx];
            // The source is already premultiplied, so it is scaled by the opacity alone, not by
            // its alpha again.
            d = {s.r * opacidade + d.r * (1 - a), s.g * opacidade + d.g * (1 - a),
                 s.b * opacidade + d.b * (1 - a), a + d.a * (1 - a)};
        }
}

float ruido(int x, int y, unsigned semente) {
    // Unsigned arithmetic wraps by definition, so the same position and seed give the same value
    // everywhere.
    uint32_t v = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + semente * 2246822519u;
    v = (v ^ (v >> 13)) * 1274126177u;
    v ^= v >> 16;
    // 24 bits fit a float exactly, which keeps the result below 1.
    return (v & 0xffffff) / float(0x1000000);
}

void Imagem::granula(float forca, unsigned semente) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) {
            Cor& d = p[size_t(y) * l + x];
            // One offset serves all three channels, so the grain shifts brightness rather than
            // tint. It spans half of `forca` either way, scaled by alpha, so clear pixels stay
            // clear.
            const float n = (ruido(x, y, semente) - 0.5f) * forca * d.a;
            d.r = std::clamp(d.r + n, 0.0f, d.a);
            d.g = std::clamp(d.g + n, 0.0f, d.a);
            d.b = std::clamp(d.b + n, 0.0f, d.a);
        }
}

bool Imagem::salva(const std::string& caminho) const {
    // The match is case-sensitive and covers ".jpg" alone; other names take the straight-alpha
    // path.
    const bool jpeg = caminho.size() > 4 && caminho.compare(caminho.size() - 4, 4, ".jpg") == 0;
    ALLEGRO_BITMAP* anterior = al_get_target_bitmap();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    ALLEGRO_BITMAP* b = al_create_bitmap(l, h);
    ALLEGRO_LOCKED_REGION* r =
        al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (int y = 0; y < h; ++y) {
        uint8_t* linha = static_cast<uint8_t*>(r->data) + std::ptrdiff_t(y) * r->pitch;
        for (int x = 0; x < l; ++x) {
            const Cor& c = p[size_t(y) * l + x];
            // PNG keeps straight alpha (Allegro premultiplies on load); a JPEG
            // has no alpha, so it is flattened over black.
            const float a = jpeg ? 1.0f : c.a;
            // Dividing by alpha undoes the premultiplying, with 1 standing in for zero alpha. Red
            // 0.25 at alpha 0.5 is stored as 128 in a PNG and 64 in a JPEG.
            const float div = jpeg ? 1.0f : (c.a > 0 ? c.a : 1.0f);
            linha[x * 4 + 0] = byte(c.r / div);
            linha[x * 4 + 1] = byte(c.g / div);
            linha[x * 4 + 2] = byte(c.b / div);
            linha[x * 4 + 3] = byte(a);
        }
    }
    // The written pixels reach the bitmap on unlocking, so this comes before saving.
    al_unlock_bitmap(b);
    const bool ok = al_save_bitmap(caminho.c_str(), b);
    al_destroy_bitmap(b);
    if (anterior) al_set_target_bitmap(anterior);
    return ok;
}

}  // namespace pintura
