// The virtual clock and the scripted input: events due at a time reach the
// queues registered to their source, at the first call made once the clock
// is there, or while a wait or a rest moves it past them.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cstring>

#include "interno.h"

using namespace sim::interno;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace sim::interno {

namespace {

ALLEGRO_EVENT_SOURCE fonteDoMouse;

void agenda(double t, ALLEGRO_EVENT ev, ALLEGRO_EVENT_SOURCE* origem) {
    ev.any.timestamp = t;
    ev.any.source = origem;
    e().roteiro.emplace(t, Pendente{ev, origem});
}

ALLEGRO_EVENT eventoMouse(ALLEGRO_EVENT_TYPE tipo, int x, int y, int botao) {
    ALLEGRO_EVENT ev;
    std::memset(&ev, 0, sizeof ev);
    ev.mouse.type = tipo;
    ev.mouse.x = x;
    ev.mouse.y = y;
    ev.mouse.button = static_cast<unsigned>(botao);
    ev.mouse.pressure = tipo == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN ? 1.0f : 0.0f;
    return ev;
}

bool registrada(const ALLEGRO_EVENT_QUEUE* fila, const ALLEGRO_EVENT_SOURCE* origem) {
    return std::find(fila->fontes.begin(), fila->fontes.end(), origem) != fila->fontes.end();
}

// Copies an event into every queue registered to its source now.
void entregaUm(const Pendente& p) {
    for (ALLEGRO_EVENT_QUEUE* fila : e().filas) {
        if (!registrada(fila, p.origem)) continue;
        ALLEGRO_EVENT ev = p.ev;
        if (p.origem == &fonteDoMouse) ev.mouse.display = e().tela;
        fila->eventos.push_back(ev);
    }
}

}  // namespace

void entregaAte(double t) {
    auto& roteiro = e().roteiro;
    while (!roteiro.empty() && roteiro.begin()->first <= t) {
        Pendente p = roteiro.begin()->second;
        roteiro.erase(roteiro.begin());
        entregaUm(p);
    }
}

void avancaPara(double t) {
    Estado& s = e();
    if (t <= s.relogio) return;
    if (t > s.limiteTempo) {
        aborta("simulated Allegro: the virtual clock would pass its limit of " + std::to_string(s.limiteTempo) +
               " s (now " + std::to_string(s.relogio) + " s, asked for " + std::to_string(t) +
               " s): a screen that never ends?");
    }
    entregaAte(t);
    s.relogio = t;
    s.chamadasParado = 0;
}

std::multimap<double, Pendente>::iterator proximoPara(ALLEGRO_EVENT_QUEUE* fila) {
    auto& roteiro = e().roteiro;
    return std::find_if(roteiro.begin(), roteiro.end(),
                        [&](const auto& item) { return registrada(fila, item.second.origem); });
}

}  // namespace sim::interno

// ---------------------------------------------------------------------------
// The test-facing side.
namespace sim {

double agora() { return e().relogio; }
void limiteTempo(double segundos) { e().limiteTempo = segundos; }

void pressiona(double t, int x, int y, int botao) {
    agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, x, y, botao), &fonteDoMouse);
}
void solta(double t, int x, int y, int botao) {
    agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y, botao), &fonteDoMouse);
}
void clique(double t, int x, int y, int botao) {
    pressiona(t, x, y, botao);
    solta(t + DURACAO_CLIQUE, x, y, botao);
}
void move(double t, int x, int y) { agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_AXES, x, y, 0), &fonteDoMouse); }
void evento(double t, ALLEGRO_EVENT ev) {
    ALLEGRO_EVENT_SOURCE* origem = ev.any.source ? ev.any.source : &fonteDoMouse;
    agenda(t, ev, origem);
}
ALLEGRO_EVENT_SOURCE* fonteMouse() { return &fonteDoMouse; }
size_t pendentes() { return e().roteiro.size(); }

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

double al_get_time(void) {
    chegada();
    confere();
    return e().relogio;
}

void al_rest(double seconds) {
    chegada();
    confere();
    Registro r = novo(Tipo::PAUSA);
    r.segundos = seconds;
    anota(r);
    avancaPara(e().relogio + std::max(0.0, seconds));
}

}  // extern "C"
