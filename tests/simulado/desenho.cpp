// The screen model: bitmaps and what each holds, drawing, the target, and
// the frames shown at each flip.
#include <allegro5/allegro.h>

#include <cmath>
#include <utility>

#include "interno.h"

using namespace sim::interno;
using sim::Momento;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace sim::interno {

// The back buffer takes the display's size, or the default width while there is no display; its
// own size fields are not consulted, so callers go through here rather than read `largura`.
int larguraDe(const ALLEGRO_BITMAP* b) {
    if (b->fundo) return e().tela ? e().tela->largura : sim::LARGURA_PADRAO;
    return b->largura;
}
int alturaDe(const ALLEGRO_BITMAP* b) {
    if (b->fundo) return e().tela ? e().tela->altura : sim::ALTURA_PADRAO;
    return b->altura;
}

// A missing target gives NULL, but a locked one is recorded as misuse and still returned, so the
// caller's draw goes ahead after the error.
ALLEGRO_BITMAP* alvoAtual(const char* funcao) {
    if (!e().alvo) erro("%s: no target bitmap", funcao);
    if (e().alvo && e().alvo->travada) erro("%s: the target bitmap is locked", funcao);
    return e().alvo;
}

// The lock comes first: a locked bitmap, back buffer included, reads as its snapshot from the
// moment of the lock, whatever is drawn later. Otherwise the back buffer shows the current
// target's items when another bitmap is the target.
const Itens& leitura(const ALLEGRO_BITMAP* b) {
    if (b->travada) return b->lidos;
    if (b->fundo && e().alvo && e().alvo != b) return e().alvo->itens;
    return b->itens;
}

ALLEGRO_LOCKED_REGION* trava(ALLEGRO_BITMAP* b, int x, int y, int largura, int altura) {
    if (x < 0 || y < 0 || largura <= 0 || altura <= 0 || x + largura > larguraDe(b) ||
        y + altura > alturaDe(b))
        erro("al_lock_bitmap_region: region %d,%d %dx%d outside the bitmap", x, y, largura, altura);
    Registro r = novo(Tipo::TRAVA);
    r.alca = b;
    r.arquivo = b->arquivo;
    r.naTela = b->fundo;
    r.alvo = e().alvo;
    r.x = static_cast<float>(x);
    r.y = static_cast<float>(y);
    r.largura = largura;
    r.altura = altura;
    r.sucesso = !b->travada;  // the manual: NULL for a bitmap already locked
    anota(r);
    if (b->travada) return nullptr;
    // The snapshot must be taken before `travada` is set, since from then on leitura(b) would
    // return `lidos` itself. Taking it shares the item list and copies no records.
    b->lidos = leitura(b);
    b->travada = true;
    b->travaX = x;
    b->travaY = y;
    b->travaL = largura;
    b->travaA = altura;
    return &b->regiao;
}

// al_draw_bitmap, and al_draw_scaled_bitmap of a whole bitmap by fx, fy.
void desenhaImagem(const char* funcao, ALLEGRO_BITMAP* bitmap, float dx, float dy, float fx,
                   float fy, int flags) {
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, funcao);
    // The step may run before the target is looked up, so the target used is the one in force
    // after it. A bad bitmap skips the step but still has the target checked, so one call can
    // record both mistakes.
    if (b) {
        Ocorrencia o{Momento::Chamada::DESENHO};
        o.arquivo = &b->arquivo;
        acontece(o);
    }
    ALLEGRO_BITMAP* alvo = alvoAtual(funcao);
    if (!b || !alvo) return;
    if (b == alvo) {
        erro("%s: bitmap '%s' drawn onto itself", funcao, b->arquivo.c_str());
        return;
    }
    if (b->travada) erro("%s: bitmap '%s' is locked", funcao, b->arquivo.c_str());
    // Sizes stay in float for the coverage test below and are truncated for the record: a width of
    // 101 at fx 0.5 covers 50.5 but is logged as 50.
    const float largura = static_cast<float>(larguraDe(b)) * fx;
    const float altura = static_cast<float>(alturaDe(b)) * fy;
    Registro r = novo(Tipo::DESENHO);
    r.arquivo = b->arquivo;
    r.alca = b;
    r.x = dx;
    r.y = dy;
    r.largura = static_cast<int>(largura);
    r.altura = static_cast<int>(altura);
    r.escala = fx;
    r.flags = flags;
    r.alvo = alvo;
    r.naTela = alvo->fundo;
    anota(r);

    // True when the drawing hides the whole target, so older items can be dropped. An opaque
    // 800-wide picture at dx -10 on a 790-wide target reaches 790 and covers its width; at dx 1 it
    // would leave the first column showing.
    bool cobre = b->opaca && dx <= 0 && dy <= 0 &&
                 dx + largura >= static_cast<float>(larguraDe(alvo)) &&
                 dy + altura >= static_cast<float>(alturaDe(alvo));
    // A picture from a file is added as one item, the same record that went to the log; its own
    // `itens` are not looked at.
    if (!b->criada && !b->fundo) {
        if (cobre) alvo->itens = {};
        alvo->itens.acrescenta(r);
        return;
    }
    // A bitmap the game drew into brings what it holds.
    if (cobre && dx == 0 && dy == 0 && fx == 1 && fy == 1) {
        // This shares the source's list instead of copying it. The two bitmaps stay independent,
        // because acrescenta copies a view's part once the list has grown past it.
        alvo->itens = b->itens;
        return;
    }
    // The items are changed below, so they have to be copies: the list behind `b->itens` may also
    // belong to frames already shown.
    std::vector<Registro> trazidos = b->itens.copia();
    if (cobre) alvo->itens = {};
    for (Registro& item : trazidos) {
        // Positions inside the source become positions on the target: an item at x 10, brought by
        // a drawing at dx 100 with fx 2, lands at 100 + 10 * 2 = 120.
        item.x = dx + item.x * fx;
        item.y = dy + item.y * fy;
        if (item.tipo == Tipo::DESENHO) {
            item.largura = static_cast<int>(static_cast<float>(item.largura) * fx);
            item.altura = static_cast<int>(static_cast<float>(item.altura) * fy);
            item.escala *= fx;
        }
        if (item.tipo == Tipo::TEXTO) item.escala *= fx;
        alvo->itens.acrescenta(item);
    }
}

}  // namespace sim::interno

namespace sim {

std::vector<Registro> quadro() { return conteudo(e().fundo); }
std::vector<Registro> mostrado() { return e().mostrado.copia(); }
// The lookup goes straight to the handle table instead of through valida, so asking about an
// unknown handle records no error and gives an empty list, and a bitmap already released can still
// be inspected.
std::vector<Registro> conteudo(ALLEGRO_BITMAP* imagem) {
    auto it = e().alcas.find(imagem);
    if (it == e().alcas.end() || it->second->recurso != Recurso::IMAGEM) return {};
    auto* b = static_cast<ALLEGRO_BITMAP*>(it->second);
    return b->itens.copia();
}
void aposFlip(Flip modo) { e().aposFlip = modo; }
void refresco(double periodo) { e().refresco = periodo; }
void guardaQuadros(bool guarda) { e().guardaQuadros = guarda; }
const std::vector<std::vector<Registro>>& quadrosMostrados() { return e().quadrosMostrados; }
void corDaImagem(const std::string& arquivo, Cor cor) { e().coresImagem[arquivo] = cor; }
void falhaCriaImagem(bool falha) { e().falhaCriaImagem = falha; }

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

ALLEGRO_BITMAP* al_get_backbuffer(ALLEGRO_DISPLAY* display) {
    chegada();
    return valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_backbuffer") ? e().fundo
                                                                                : nullptr;
}

void al_set_target_bitmap(ALLEGRO_BITMAP* bitmap) {
    chegada();
    ALLEGRO_BITMAP* b = nullptr;
    if (bitmap) {  // NULL is allowed: it releases the target
        b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_set_target_bitmap");
        if (!b) return;
    }
    e().alvo = b;
    Registro r = novo(Tipo::ALVO);
    r.alca = b;
    r.naTela = b && b->fundo;
    anota(r);
}

void al_set_target_backbuffer(ALLEGRO_DISPLAY* display) {
    chegada();
    if (!valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_target_backbuffer")) return;
    e().alvo = e().fundo;
    Registro r = novo(Tipo::ALVO);
    r.alca = e().fundo;
    r.naTela = true;
    anota(r);
}

ALLEGRO_BITMAP* al_get_target_bitmap(void) {
    chegada();
    return e().alvo;
}

void al_flip_display(void) {
    chegada();
    confere();
    if (e().fundo->travada) erro("al_flip_display: the back buffer is locked");
    anota(novo(Tipo::MOSTRA));
    // The frame has to be taken before the switch below, which may replace the back buffer's
    // items. Sharing keeps it intact: later draws append past its `n`.
    e().mostrado = e().fundo->itens;
    if (e().guardaQuadros) e().quadrosMostrados.push_back(sim::mostrado());
    switch (e().aposFlip) {
        case sim::Flip::MANTEM: break;
        // After a swap the back buffer holds the frame before the one just shown: flip A and it
        // gets the other buffer, empty at first; flip B and it gets A back.
        case sim::Flip::TROCA: std::swap(e().fundo->itens, e().outroBuffer); break;
        case sim::Flip::DESCARTA: {
            // Not a call of the game's: drawn into the back buffer, not logged.
            Registro lixo = novo(Tipo::LIMPA);
            lixo.cor = sim::LIXO;
            lixo.alvo = e().fundo;
            lixo.naTela = true;
            e().fundo->itens = {};
            e().fundo->itens.acrescenta(lixo);
            break;
        }
    }
    const double periodo = e().refresco;
    // The next multiple of the period strictly after now: with a period of 0.5, a flip at 1.2 ends
    // at (2 + 1) * 0.5 = 1.5, and one exactly at 1.0 also ends at 1.5. Events due in between are
    // delivered as the clock moves.
    avancaPara(periodo > 0 ? (std::floor(e().relogio / periodo) + 1) * periodo
                           : e().relogio + sim::PASSO_QUADRO);
}

ALLEGRO_BITMAP* al_load_bitmap(const char* filename) {
    return carregaArquivo<ALLEGRO_BITMAP>("al_load_bitmap", Recurso::IMAGEM, filename,
                                          [&](Registro& r, ALLEGRO_BITMAP* b) {
                                              if (!b) return;
                                              medeImagem(filename, b);
                                              r.largura = b->largura;
                                              r.altura = b->altura;
                                          });
}

ALLEGRO_BITMAP* al_create_bitmap(int w, int h) {
    chegada();
    confere();
    // A zero or negative size fails like a declared failure: NULL and a CARGA record, with no
    // misuse recorded. The lambda writes the size asked for before its NULL check, so the failed
    // record has it too.
    const bool sucesso = !e().falhaCriaImagem && w > 0 && h > 0;
    return criaRegistrada<ALLEGRO_BITMAP>(
        Recurso::IMAGEM, "", sucesso, [&](Registro& r, ALLEGRO_BITMAP* b) {
            r.largura = w;
            r.altura = h;
            r.flags = e().novasFlagsImagem;
            if (!b) return;
            b->criada = true;
            b->opaca = true;  // a frame bitmap: what it holds replaces what is under it
            b->largura = w;
            b->altura = h;
        });
}

void al_destroy_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return;  // the manual: does nothing for NULL
    chegada();
    auto it = e().alcas.find(bitmap);
    // Checked before libera, which would mark the back buffer released. The direct table lookup
    // records nothing, leaving an unknown or dead handle for libera to report.
    if (it != e().alcas.end() && it->second->recurso == Recurso::IMAGEM &&
        static_cast<ALLEGRO_BITMAP*>(it->second)->fundo) {
        erro("al_destroy_bitmap: the back buffer belongs to the display");
        return;
    }
    auto* b = libera<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_destroy_bitmap");
    if (b && b->travada) erro("al_destroy_bitmap: bitmap '%s' is locked", b->arquivo.c_str());
    if (b && e().alvo == b) e().alvo = nullptr;  // untargeted, as the manual says
}

int al_get_bitmap_width(ALLEGRO_BITMAP* bitmap) {
    chegada();
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_get_bitmap_width");
    return b ? larguraDe(b) : 0;
}

int al_get_bitmap_height(ALLEGRO_BITMAP* bitmap) {
    chegada();
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_get_bitmap_height");
    return b ? alturaDe(b) : 0;
}

void al_draw_bitmap(ALLEGRO_BITMAP* bitmap, float dx, float dy, int flags) {
    chegada();
    confere();
    desenhaImagem("al_draw_bitmap", bitmap, dx, dy, 1.0f, 1.0f, flags);
}

void al_draw_scaled_bitmap(ALLEGRO_BITMAP* bitmap, float sx, float sy, float sw, float sh, float dx,
                           float dy, float dw, float dh, int flags) {
    chegada();
    confere();
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_draw_scaled_bitmap");
    if (!b) return;
    if (sx != 0 || sy != 0 || sw != static_cast<float>(larguraDe(b)) ||
        sh != static_cast<float>(alturaDe(b))) {
        erro("al_draw_scaled_bitmap: only a whole bitmap is simulated");
        return;
    }
    desenhaImagem("al_draw_scaled_bitmap", bitmap, dx, dy, dw / sw, dh / sh, flags);
}

void al_set_new_bitmap_flags(int flags) {
    chegada();
    e().novasFlagsImagem = flags;
}

int al_get_new_bitmap_flags(void) {
    chegada();
    return e().novasFlagsImagem;
}

ALLEGRO_COLOR al_map_rgb(unsigned char r, unsigned char g, unsigned char b) {
    // 255 maps to exactly 1 and 51 to 0.2. There is no chegada here, so the conversion delivers no
    // events.
    return ALLEGRO_COLOR{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                         static_cast<float>(b) / 255.0f, 1.0f};
}

ALLEGRO_LOCKED_REGION* al_lock_bitmap_region(ALLEGRO_BITMAP* bitmap, int x, int y, int width,
                                             int height, int format, int flags) {
    chegada();
    confere();
    (void)format;
    (void)flags;
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_lock_bitmap_region");
    return b ? trava(b, x, y, width, height) : nullptr;
}

ALLEGRO_LOCKED_REGION* al_lock_bitmap(ALLEGRO_BITMAP* bitmap, int format, int flags) {
    chegada();
    confere();
    (void)format;
    (void)flags;
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_lock_bitmap");
    return b ? trava(b, 0, 0, larguraDe(b), alturaDe(b)) : nullptr;
}

void al_unlock_bitmap(ALLEGRO_BITMAP* bitmap) {
    chegada();
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_unlock_bitmap");
    if (!b) return;
    if (!b->travada) erro("al_unlock_bitmap: bitmap '%s' is not locked", b->arquivo.c_str());
    b->travada = false;
    b->lidos = {};
    Registro r = novo(Tipo::DESTRAVA);
    r.alca = b;
    r.arquivo = b->arquivo;
    r.naTela = b->fundo;
    anota(r);
}

ALLEGRO_COLOR al_get_pixel(ALLEGRO_BITMAP* bitmap, int x, int y) {
    chegada();
    ALLEGRO_COLOR vazio{0, 0, 0, 0};
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_get_pixel");
    if (!b) return vazio;
    // While locked, coordinates are still the bitmap's own, not relative to the region, and the
    // far edges are excluded: a region at x 10, 5 wide, allows 10 to 14.
    if (b->travada && (x < b->travaX || y < b->travaY || x >= b->travaX + b->travaL ||
                       y >= b->travaY + b->travaA)) {
        erro("al_get_pixel: %d,%d outside the locked region", x, y);
        return vazio;
    }
    const Itens& itens = leitura(b);
    // Newest first, so the topmost item covering the pixel answers. Testing before the decrement
    // lets the unsigned index stop at zero, and an empty bitmap goes straight to the transparent
    // return.
    for (size_t i = itens.n; i-- > 0;) {
        const Registro* it = &itens[i];
        sim::Cor c;
        if (it->tipo == Tipo::LIMPA) {
            c = it->cor;
        } else if (it->tipo == Tipo::DESENHO && it->x <= static_cast<float>(x) &&
                   static_cast<float>(x) < it->x + static_cast<float>(it->largura) &&
                   it->y <= static_cast<float>(y) &&
                   static_cast<float>(y) < it->y + static_cast<float>(it->altura)) {
            // A picture is one flat colour over its whole rectangle: the one declared for its
            // file, or opaque grey.
            auto cor = e().coresImagem.find(it->arquivo);
            c = cor != e().coresImagem.end()
                    ? cor->second
                    : sim::Cor{sim::CINZA_PADRAO, sim::CINZA_PADRAO, sim::CINZA_PADRAO, 255};
            // A fully transparent picture lets the search go on to what lies beneath; partial
            // alpha is returned as it is, without blending.
            if (c.a == 0) continue;
        } else {
            continue;
        }
        return ALLEGRO_COLOR{static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                             static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f};
    }
    return vazio;
}

void al_unmap_rgb(ALLEGRO_COLOR color, unsigned char* r, unsigned char* g, unsigned char* b) {
    sim::Cor c = sim::cor(color);
    *r = static_cast<unsigned char>(c.r);
    *g = static_cast<unsigned char>(c.g);
    *b = static_cast<unsigned char>(c.b);
}

void al_clear_to_color(ALLEGRO_COLOR color) {
    chegada();
    confere();
    ALLEGRO_BITMAP* alvo = alvoAtual("al_clear_to_color");
    if (!alvo) return;
    Registro r = novo(Tipo::LIMPA);
    r.cor = sim::cor(color);
    r.alvo = alvo;
    r.naTela = alvo->fundo;
    anota(r);
    // A clear hides everything before it, so it becomes the sole item and the list starts afresh.
    // Frames that shared the old list keep it.
    alvo->itens = {};
    alvo->itens.acrescenta(r);
}

}  // extern "C"
