// The mouse and the event queues: what reaches a queue, reading it, and the
// waits that move the clock to the next event a queue will get.
#include <allegro5/allegro.h>

#include <algorithm>

#include "interno.h"

using namespace sim::interno;
using sim::Momento;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace {

// A wait on a queue that is NULL, dead or unknown can only hang.
ALLEGRO_EVENT_QUEUE* filaParaEsperar(ALLEGRO_EVENT_QUEUE* queue, const char* funcao) {
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, funcao);
    // aborta does not return, so callers get a live queue and need no NULL check.
    if (!q)
        aborta(std::string("simulated Allegro: ") + funcao + " on an unusable queue (see erros())");
    return q;
}

Ocorrencia leitura(const ALLEGRO_EVENT_QUEUE* q) {
    Ocorrencia o{Momento::Chamada::LEITURA};
    o.fila = q;
    return o;
}
Ocorrencia espera(const ALLEGRO_EVENT_QUEUE* q) {
    Ocorrencia o{Momento::Chamada::ESPERA};
    o.fila = q;
    o.filaVazia = q->eventos.empty();
    return o;
}

// With a NULL `ev` the event stays at the front of the queue. Otherwise the queue must not be
// empty: callers check first.
void tira(ALLEGRO_EVENT_QUEUE* q, ALLEGRO_EVENT* ev) {
    if (ev) {
        *ev = q->eventos.front();
        q->eventos.pop_front();
    }
}

}  // namespace

namespace sim {

void falhaMouse(bool falha) { e().falhaMouse = falha; }
void falhaFila(bool falha, int depoisDe) {
    e().falhaFila = falha;
    e().filasAntesDaFalha = depoisDe;
}

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

bool al_install_mouse(void) {
    chegada();
    bool ok = !e().falhaMouse;
    // A failed install leaves the flag alone, so a mouse installed earlier keeps its event source.
    if (ok) e().mouse = true;
    instala("mouse", ok);
    return ok;
}

ALLEGRO_EVENT_SOURCE* al_get_mouse_event_source(void) {
    chegada();
    return e().mouse ? sim::fonteMouse() : nullptr;
}

ALLEGRO_EVENT_QUEUE* al_create_event_queue(void) {
    chegada();
    confere();
    acontece({Momento::Chamada::CRIACAO_DE_FILA});
    Estado& s = e();
    // The count goes down just while the failure is on. With 2, the tests are 2 > 0, 1 > 0, then 0
    // > 0: two queues are made and the third fails.
    const bool sucesso = !s.falhaFila || s.filasAntesDaFalha-- > 0;
    return criaRegistrada<ALLEGRO_EVENT_QUEUE>(Recurso::FILA, "", sucesso,
                                               [&](Registro&, ALLEGRO_EVENT_QUEUE* q) {
                                                   if (q) s.filas.push_back(q);
                                               });
}

// The manual does not promise NULL is safe here, so the game must not pass it.
void al_destroy_event_queue(ALLEGRO_EVENT_QUEUE* queue) {
    chegada();
    auto* q = libera<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_destroy_event_queue");
    if (!q) return;
    auto& filas = e().filas;
    // The released queue stays in memory as a dead handle, so it has to leave the list of live
    // queues.
    filas.erase(std::remove(filas.begin(), filas.end(), q), filas.end());
    q->fontes.clear();
    q->eventos.clear();
}

void al_register_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    chegada();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_register_event_source");
    if (!source) erro("al_register_event_source: NULL event source");
    if (!q || !source) return;
    // A source registered again keeps its single entry, but the call is logged each time.
    if (std::find(q->fontes.begin(), q->fontes.end(), source) == q->fontes.end())
        q->fontes.push_back(source);
    Registro r = novo(Tipo::REGISTRA);
    r.alca = q;
    r.alvo = source;
    anota(r);
}

void al_unregister_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    chegada();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_unregister_event_source");
    if (!source) erro("al_unregister_event_source: NULL event source");
    if (!q || !source) return;
    q->fontes.erase(std::remove(q->fontes.begin(), q->fontes.end(), source), q->fontes.end());
    // The manual: its events already queued go too.
    auto& ev = q->eventos;
    ev.erase(std::remove_if(ev.begin(), ev.end(),
                            [&](const ALLEGRO_EVENT& x) { return x.any.source == source; }),
             ev.end());
    Registro r = novo(Tipo::DESREGISTRA);
    r.alca = q;
    r.alvo = source;
    anota(r);
}

bool al_is_event_queue_empty(ALLEGRO_EVENT_QUEUE* queue) {
    chegada();
    confere();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_is_event_queue_empty");
    // The step runs before the queue is tested, so events it brings count in this answer. An
    // unusable queue reports empty, which ends a loop that drains it.
    if (q) acontece(leitura(q));
    return !q || q->eventos.empty();
}

bool al_get_next_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* retEvent) {
    chegada();
    confere();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_get_next_event");
    if (!retEvent) erro("al_get_next_event: NULL event pointer");
    if (q) acontece(leitura(q));
    if (!q || !retEvent || q->eventos.empty()) return false;
    tira(q, retEvent);
    return true;
}

void al_wait_for_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* retEvent) {
    chegada();
    confere();
    ALLEGRO_EVENT_QUEUE* q = filaParaEsperar(queue, "al_wait_for_event");
    Registro r = novo(Tipo::ESPERA);
    r.alca = q;
    r.segundos = -1;
    r.quantidade = static_cast<int>(q->eventos.size());  // before a step's events come
    // An event brought to this queue by the step ends the wait at once: the loop below is skipped.
    acontece(espera(q));
    anota(r);
    // A scripted event may not be sent after all (an expose the display did
    // not ask for): then the wait goes on to the next.
    while (q->eventos.empty()) {
        // The clock jumps straight to the next event bound for this queue, delivering others due
        // on the way. With none left the wait could not end, so it aborts.
        auto it = proximoPara(q);
        if (it == e().roteiro.end())
            aborta("simulated Allegro: al_wait_for_event at t=" + std::to_string(e().relogio) +
                   " on an empty queue that no scripted event will ever reach");
        avancaPara(it->first);
    }
    tira(q, retEvent);
}

bool al_wait_for_event_timed(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* retEvent, float secs) {
    chegada();
    confere();
    ALLEGRO_EVENT_QUEUE* q = filaParaEsperar(queue, "al_wait_for_event_timed");
    Registro r = novo(Tipo::ESPERA);
    r.alca = q;
    r.segundos = secs;
    r.quantidade = static_cast<int>(q->eventos.size());  // before a step's events come
    acontece(espera(q));
    // A negative time counts as zero, which makes this a plain test of the queue. The limit is set
    // after the step, so it counts from the clock as the step left it.
    const double limite = e().relogio + std::max(0.0, static_cast<double>(secs));
    while (q->eventos.empty() && e().relogio < limite) {
        auto it = proximoPara(q);
        // Stops at the next event or at the limit, whichever is first: with a limit of 1.5, an
        // event at 1.2 moves the clock to 1.2 and one at 2.0 moves it to 1.5, which ends the loop.
        // The end test must precede reading `it->first`.
        avancaPara(it != e().roteiro.end() && it->first <= limite ? it->first : limite);
    }
    r.sucesso = !q->eventos.empty();
    // Logged after the wait, when the outcome is known, though the record was stamped at the
    // start; al_wait_for_event logs before its loop.
    anota(r);
    if (r.sucesso) tira(q, retEvent);
    return r.sucesso;
}

}  // extern "C"
