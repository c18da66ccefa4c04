// Fonts and text: a text drawn is an item of the target's picture, with its
// font's file and size.
#include <allegro5/allegro_font.h>

#include "interno.h"

using namespace sim::interno;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace {

// Both drawing functions end here. funcao is the public function's name, passed on so that
// messages name the call the program made.
void escreve(const char* funcao, const ALLEGRO_FONT* font, ALLEGRO_COLOR cor, float x, float y,
             int flags, const char* texto) {
    chegada();
    confere();
    auto* f = valida<ALLEGRO_FONT>(font, Recurso::FONTE, funcao);
    ALLEGRO_BITMAP* alvo = alvoAtual(funcao);
    // The return waits until font, target and text have each been looked at, so a NULL text is
    // reported even when the font or the target is missing too. A call that fails leaves no
    // record.
    if (!texto) erro("%s: NULL text", funcao);
    if (!f || !alvo || !texto) return;
    Registro r = novo(Tipo::TEXTO);
    // File and size come from the font, where al_load_font left the size; the draw call itself
    // carries neither.
    r.arquivo = f->arquivo;
    r.tamanho = f->tamanho;
    r.alca = f;
    r.cor = sim::cor(cor);
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.texto = texto;
    r.alvo = alvo;
    r.naTela = alvo->fundo;
    anota(r);
    // The same record goes to the log and to the target's own items, so it must be filled in
    // completely before both calls.
    alvo->itens.acrescenta(r);
}

}  // namespace

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

ALLEGRO_FONT* al_load_font(const char* filename, int size, int flags) {
    return carregaArquivo<ALLEGRO_FONT>("al_load_font", Recurso::FONTE, filename,
                                        [&](Registro& r, ALLEGRO_FONT* f) {
                                            r.tamanho = size;
                                            r.flags = flags;
                                            // The record keeps the size asked for even when there
                                            // is no font; the font, when there is one, keeps it
                                            // for escreve to copy into each text.
                                            if (f) f->tamanho = size;
                                        });
}

void al_destroy_font(ALLEGRO_FONT* f) {
    if (!f) return;  // the manual: does nothing for NULL
    chegada();
    libera<ALLEGRO_FONT>(f, Recurso::FONTE, "al_destroy_font");
}

void al_draw_text(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags,
                  const char* text) {
    escreve("al_draw_text", font, color, x, y, flags, text);
}

void al_draw_textf(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags,
                   const char* format, ...) {
    if (!format) {
        // A NULL format cannot be expanded, so it goes on as a NULL text and escreve reports it
        // under this function's name.
        escreve("al_draw_textf", font, color, x, y, flags, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    std::string texto = formata(format, args);
    va_end(args);
    // texto owns the characters passed here, so it has to live until escreve returns.
    escreve("al_draw_textf", font, color, x, y, flags, texto.c_str());
}

}  // extern "C"
