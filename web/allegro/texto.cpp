// TrueType text: the font file made a FontFace by the browser, drawn on the
// target's canvas where Allegro would put it (y is the line's top).
#include <emscripten.h>

#include <allegro5/allegro_ttf.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "interno.h"

namespace {

EM_ASYNC_JS(int, carregaFonte, (const char* caminho),
            { return await Camada.texto.carrega(UTF8ToString(caminho)); });
EM_JS(void, escreve,
      (int alvo, int fonte, int tamanho, float r, float g, float b, float a, float x, float y,
       int alinhamento, const char* texto),
      {
          Camada.texto.escreve(alvo, fonte, tamanho, [ r, g, b, a ], x, y, alinhamento,
                               UTF8ToString(texto));
      });

}  // namespace

extern "C" {

ALLEGRO_FONT* al_load_ttf_font(const char* filename, int size, int /*flags*/) {
    if (!filename || size == 0) return nullptr;
    const int id = carregaFonte(filename);
    if (id == 0) return nullptr;
    return new ALLEGRO_FONT{id, size};
}

ALLEGRO_FONT* al_load_font(const char* filename, int size, int flags) {
    return al_load_ttf_font(filename, size, flags);
}

// The FontFace stays with the page: the browser shares it by its bytes.
void al_destroy_font(ALLEGRO_FONT* font) { delete font; }

void al_draw_text(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags,
                  const char* text) {
    ALLEGRO_BITMAP* alvo = al_get_target_bitmap();
    if (!font || !alvo || !text) return;
    escreve(alvo->id, font->id, font->tamanho, color.r, color.g, color.b, color.a, x, y, flags,
            text);
}

void al_draw_textf(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags,
                   const char* format, ...) {
    va_list argumentos;
    va_start(argumentos, format);
    va_list copia;
    va_copy(copia, argumentos);
    const int n = std::vsnprintf(nullptr, 0, format, copia);
    va_end(copia);
    std::vector<char> texto(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0) std::vsnprintf(texto.data(), texto.size(), format, argumentos);
    va_end(argumentos);
    al_draw_text(font, color, x, y, flags, texto.data());
}

}  // extern "C"
