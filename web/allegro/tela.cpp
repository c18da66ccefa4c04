// The window: the page's canvas, its back buffer a canvas of the board's
// size kept by the JS side, and a flip that copies one onto the other at
// once (it never waits for the browser's next frame).
#include <emscripten.h>

#include "interno.h"

namespace {

ALLEGRO_DISPLAY* unica = nullptr;
int novasBandeiras = 0;

EM_JS(int, abreTela, (int largura, int altura), { return Camada.tela.abre(largura, altura); });
EM_JS(void, fechaTela, (), { Camada.tela.fecha(); });
EM_JS(void, mostra, (), { Camada.tela.mostra(); });
EM_JS(void, titulo, (const char* texto), { document.title = UTF8ToString(texto); });
EM_JS(void, icone, (int id), { Camada.tela.icone(id); });

}  // namespace

ALLEGRO_DISPLAY* web::tela() { return unica; }

extern "C" {

void al_set_new_display_flags(int flags) { novasBandeiras = flags; }
int al_get_new_display_flags(void) { return novasBandeiras; }

ALLEGRO_DISPLAY* al_create_display(int w, int h) {
    if (unica || w <= 0 || h <= 0) return nullptr;
    const int id = abreTela(w, h);
    if (id == 0) return nullptr;
    unica = new ALLEGRO_DISPLAY{};
    unica->fundo = {id, w, h, {}, false};
    unica->bandeiras = novasBandeiras;
    al_set_target_bitmap(&unica->fundo);
    return unica;
}

void al_destroy_display(ALLEGRO_DISPLAY* display) {
    if (!display || display != unica) return;
    if (al_get_target_bitmap() == &display->fundo) al_set_target_bitmap(nullptr);
    fechaTela();
    delete unica;
    unica = nullptr;
}

ALLEGRO_DISPLAY* al_get_current_display(void) { return unica; }
// In board pixels, as it was opened (its backing pixels are the page's
// business).
int al_get_display_width(ALLEGRO_DISPLAY* display) { return display ? display->fundo.largura : 0; }
ALLEGRO_BITMAP* al_get_backbuffer(ALLEGRO_DISPLAY* display) {
    return display ? &display->fundo : nullptr;
}
void al_set_target_backbuffer(ALLEGRO_DISPLAY* display) {
    if (display) al_set_target_bitmap(&display->fundo);
}
ALLEGRO_EVENT_SOURCE* al_get_display_event_source(ALLEGRO_DISPLAY* display) {
    return display ? &display->fonte : nullptr;
}

void al_flip_display(void) {
    if (unica) mostra();
}

void al_set_window_title(ALLEGRO_DISPLAY* display, const char* title) {
    if (display && title) titulo(title);
}
// The tab's icon; an installed app's are its manifest's.
void al_set_display_icon(ALLEGRO_DISPLAY* display, ALLEGRO_BITMAP* icon) {
    if (display && icon) icone(icon->id);
}
bool al_set_system_mouse_cursor(ALLEGRO_DISPLAY* display, ALLEGRO_SYSTEM_MOUSE_CURSOR) {
    return display != nullptr;
}

}  // extern "C"
