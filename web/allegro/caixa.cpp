// The message box: the page's modal <dialog>, awaited until it is closed.
#include <emscripten.h>

#include <allegro5/allegro_native_dialog.h>

#include "Idioma.h"
#include "interno.h"

namespace {

// 1 when its button closed it, 0 when it was dismissed (Escape).
EM_ASYNC_JS(int, mostraCaixa,
            (const char* titulo, const char* cabecalho, const char* texto, const char* botao), {
                return await Camada.caixa.mostra(UTF8ToString(titulo), UTF8ToString(cabecalho),
                                                 UTF8ToString(texto), UTF8ToString(botao));
            });

}  // namespace

extern "C" {

int al_show_native_message_box(ALLEGRO_DISPLAY* /*display*/, const char* title, const char* heading,
                               const char* text, const char* buttons, int /*flags*/) {
    // TRANSLATORS: the one button of a message box on the web page.
    const char* botao = buttons ? buttons : traduz("OK");
    return mostraCaixa(title ? title : "", heading ? heading : "", text ? text : "", botao);
}

}  // extern "C"
