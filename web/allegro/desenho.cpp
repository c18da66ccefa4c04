// Pictures and drawing: bitmaps loaded (decoded by the browser) or made
// (canvases of their own), the target, and reading pixels back.
#include <emscripten.h>

#include <allegro5/allegro_image.h>

#include <cmath>

#include "interno.h"

namespace {

ALLEGRO_BITMAP* alvo = nullptr;
// Kept for al_get_new_bitmap_flags alone: a canvas always filters what it
// scales (linear, as ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR ask), since
// every surface is already drawn at the screen's density.
int novasBandeiras = 0;

// 0 when the file is missing or not a picture the browser decodes.
EM_ASYNC_JS(int, carregaFigura, (const char* caminho, int* largura, int* altura), {
    const figura = await Camada.desenho.carrega(UTF8ToString(caminho));
    if (!figura) return 0;
    HEAP32[largura >> 2] = figura.largura;
    HEAP32[altura >> 2] = figura.altura;
    return figura.id;
});
EM_JS(int, criaFigura, (int largura, int altura), { return Camada.desenho.cria(largura, altura); });
EM_JS(void, destroiFigura, (int id), { Camada.desenho.destroi(id); });
EM_JS(void, desenhaFigura, (int alvo, int id, float x, float y),
      { Camada.desenho.desenha(alvo, id, x, y); });
EM_JS(void, desenhaEscalada,
      (int alvo, int id, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
       float dh),
      {
          Camada.desenho.desenhaEscalada(alvo, id, [ sx, sy, sw, sh ], [ dx, dy, dw, dh ]);
      });
EM_JS(void, limpa, (int alvo, float r, float g, float b, float a),
      { Camada.desenho.limpa(alvo, r, g, b, a); });
EM_JS(bool, trava, (int id, int x, int y, int largura, int altura),
      { return Camada.desenho.trava(id, x, y, largura, altura); });
EM_JS(void, destrava, (int id), { Camada.desenho.destrava(id); });
EM_JS(int, pixel, (int id, int x, int y), { return Camada.desenho.pixel(id, x, y); });

unsigned char canal(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    return static_cast<unsigned char>(std::lround(v * 255.0f));
}

}  // namespace

extern "C" {

ALLEGRO_BITMAP* al_load_bitmap(const char* filename) {
    if (!filename) return nullptr;
    int largura = 0, altura = 0;
    const int id = carregaFigura(filename, &largura, &altura);
    if (id == 0) return nullptr;
    return new ALLEGRO_BITMAP{id, largura, altura, {}, false};
}

ALLEGRO_BITMAP* al_create_bitmap(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    const int id = criaFigura(w, h);
    if (id == 0) return nullptr;
    return new ALLEGRO_BITMAP{id, w, h, {}, false};
}

void al_destroy_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return;
    // As Allegro does: a bitmap gone as the target leaves no target.
    if (alvo == bitmap) alvo = nullptr;
    destroiFigura(bitmap->id);
    delete bitmap;
}

int al_get_bitmap_width(ALLEGRO_BITMAP* bitmap) { return bitmap ? bitmap->largura : 0; }
int al_get_bitmap_height(ALLEGRO_BITMAP* bitmap) { return bitmap ? bitmap->altura : 0; }

void al_set_target_bitmap(ALLEGRO_BITMAP* bitmap) { alvo = bitmap; }
ALLEGRO_BITMAP* al_get_target_bitmap(void) { return alvo; }

void al_draw_bitmap(ALLEGRO_BITMAP* bitmap, float dx, float dy, int /*flags*/) {
    if (bitmap && alvo && bitmap != alvo) desenhaFigura(alvo->id, bitmap->id, dx, dy);
}

// Flips aside (Allegro's flags for a mirrored copy, which the game never
// asks for).
void al_draw_scaled_bitmap(ALLEGRO_BITMAP* bitmap, float sx, float sy, float sw, float sh, float dx,
                           float dy, float dw, float dh, int /*flags*/) {
    if (bitmap && alvo && bitmap != alvo)
        desenhaEscalada(alvo->id, bitmap->id, sx, sy, sw, sh, dx, dy, dw, dh);
}

void al_set_new_bitmap_flags(int flags) { novasBandeiras = flags; }
int al_get_new_bitmap_flags(void) { return novasBandeiras; }

void al_clear_to_color(ALLEGRO_COLOR color) {
    if (alvo) limpa(alvo->id, color.r, color.g, color.b, color.a);
}

ALLEGRO_COLOR al_map_rgb(unsigned char r, unsigned char g, unsigned char b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f, 1.0f};
}
void al_unmap_rgb(ALLEGRO_COLOR color, unsigned char* r, unsigned char* g, unsigned char* b) {
    *r = canal(color.r);
    *g = canal(color.g);
    *b = canal(color.b);
}

// The region is read back from its canvas once, as Allegro copies it out;
// its data pointer stays null, and al_get_pixel reads the copy.
ALLEGRO_LOCKED_REGION* al_lock_bitmap_region(ALLEGRO_BITMAP* bitmap, int x, int y, int width,
                                             int height, int format, int /*flags*/) {
    if (!bitmap || bitmap->travada || width <= 0 || height <= 0) return nullptr;
    if (!trava(bitmap->id, x, y, width, height)) return nullptr;
    bitmap->travada = true;
    bitmap->regiao = {nullptr, format, 0, 4};
    return &bitmap->regiao;
}

void al_unlock_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap || !bitmap->travada) return;
    bitmap->travada = false;
    destrava(bitmap->id);
}

ALLEGRO_COLOR al_get_pixel(ALLEGRO_BITMAP* bitmap, int x, int y) {
    if (!bitmap || !bitmap->travada) return {0, 0, 0, 0};
    const unsigned cor = static_cast<unsigned>(pixel(bitmap->id, x, y));
    const auto parte = [cor](int desvio) {
        return static_cast<float>((cor >> desvio) & 0xFFu) / 255.0f;
    };
    return {parte(24), parte(16), parte(8), parte(0)};
}

}  // extern "C"
