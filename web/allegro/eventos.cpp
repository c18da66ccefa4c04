// Event queues: the releases the page takes over the canvas, copied into
// every queue that hears the mouse. The events wait on the JS side; a wait
// sleeps on a promise the next release resolves (no polling).
#include <emscripten.h>

#include "interno.h"

namespace {

ALLEGRO_EVENT_SOURCE mouse{};
bool comMouse = false;

EM_JS(int, criaFila, (), { return Camada.eventos.cria(); });
EM_JS(void, destroiFila, (int id), { Camada.eventos.destroi(id); });
EM_JS(void, ouve, (int id, bool doMouse), { Camada.eventos.ouve(id, doMouse); });
EM_JS(bool, vazia, (int id), { return Camada.eventos.vazia(id); });
EM_ASYNC_JS(void, esperaEvento, (int id), { await Camada.eventos.espera(id); });
// The oldest event: its x and y packed, x in the high half.
EM_JS(int, tira, (int id), { return Camada.eventos.tira(id); });

}  // namespace

ALLEGRO_EVENT_SOURCE* web::fonteDoMouse() { return comMouse ? &mouse : nullptr; }

extern "C" {

bool al_install_mouse(void) {
    comMouse = true;
    return true;
}

ALLEGRO_EVENT_SOURCE* al_get_mouse_event_source(void) { return web::fonteDoMouse(); }

ALLEGRO_EVENT_QUEUE* al_create_event_queue(void) { return new ALLEGRO_EVENT_QUEUE{criaFila()}; }

void al_destroy_event_queue(ALLEGRO_EVENT_QUEUE* queue) {
    if (!queue) return;
    destroiFila(queue->id);
    delete queue;
}

// The window's source sends nothing: a canvas never needs its picture
// shown again, so no expose comes.
void al_register_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    if (queue && source) ouve(queue->id, source == &mouse);
}

bool al_is_event_queue_empty(ALLEGRO_EVENT_QUEUE* queue) { return !queue || vazia(queue->id); }

void al_wait_for_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* ret_event) {
    if (!queue) return;
    esperaEvento(queue->id);
    if (!ret_event) return;
    const int xy = tira(queue->id);
    *ret_event = {};
    ALLEGRO_MOUSE_EVENT& m = ret_event->mouse;
    m.type = ALLEGRO_EVENT_MOUSE_BUTTON_UP;
    m.timestamp = al_get_time();
    m.display = web::tela();
    m.x = xy >> 16;
    m.y = xy & 0xFFFF;
    m.button = 1;
}

}  // extern "C"
