// The virtual clock and the scripted input: events due at a time reach the
// queues registered to their source, at the first call made once the clock
// is there, or while a wait or a rest moves it past them; steps happen at
// the calls that meet their moments.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "interno.h"

using namespace sim::interno;
using sim::Momento;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace sim::interno {

namespace {

// These two objects serve as identities: queues and scripted events are matched by their
// addresses, and their contents are not read here.
ALLEGRO_EVENT_SOURCE fonteDoMouse;
ALLEGRO_EVENT_SOURCE fonteDaTela;

// Sets the event's time and source, overwriting what the caller put there. The multimap keeps
// equal times in the order they were scripted. A time already past is not refused: the next
// entregaAte delivers it.
void agenda(double t, ALLEGRO_EVENT ev, ALLEGRO_EVENT_SOURCE* origem) {
    ev.any.timestamp = t;
    ev.any.source = origem;
    e().roteiro.emplace(t, Pendente{ev, origem});
}

// Zeroes the whole union first, so fields not set here read as 0 and not as leftovers. The display
// is filled in at delivery by entregaUm.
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

ALLEGRO_EVENT eventoTela(ALLEGRO_EVENT_TYPE tipo) {
    ALLEGRO_EVENT ev;
    std::memset(&ev, 0, sizeof ev);
    ev.display.type = tipo;
    return ev;
}

bool registrada(const ALLEGRO_EVENT_QUEUE* fila, const ALLEGRO_EVENT_SOURCE* origem) {
    return std::find(fila->fontes.begin(), fila->fontes.end(), origem) != fila->fontes.end();
}

// An event of the window, about all of it: false when it is not sent (no
// display; an expose from one that did not ask for them). An expose loses
// what the window showed either way.
bool daTela(ALLEGRO_EVENT& ev) {
    // Size and display are read at delivery and not when the event was scripted, so a window made
    // in between counts. The JANELA record is kept for a refused expose too, with sucesso false.
    ALLEGRO_DISPLAY* tela = e().tela;
    if (!tela) return false;
    ev.display.x = ev.display.y = 0;
    ev.display.width = tela->largura;
    ev.display.height = tela->altura;
    Registro r = novo(Tipo::JANELA);
    r.alvo = tela;
    r.quantidade = static_cast<int>(ev.type);
    if (ev.type == ALLEGRO_EVENT_DISPLAY_EXPOSE) {
        e().mostrado = {};
        r.sucesso = (tela->flags & ALLEGRO_GENERATE_EXPOSE_EVENTS) != 0;
    }
    anota(r);
    return r.sucesso;
}

// Copies an event into every queue registered to its source now.
void entregaUm(const Pendente& p) {
    // Works on a copy, since the display is filled in here. daTela runs once before the loop, so
    // one window event leaves one record however many queues receive it.
    ALLEGRO_EVENT ev = p.ev;
    if (p.origem == &fonteDoMouse) ev.mouse.display = e().tela;
    if (p.origem == &fonteDaTela && !daTela(ev)) return;
    for (ALLEGRO_EVENT_QUEUE* fila : e().filas)
        if (registrada(fila, p.origem)) fila->eventos.push_back(ev);
}

// Arms the first step: it counts calls and queues from now on.
void armaPrimeiro() {
    // acontece compares these two marks with later calls and queues: a step cannot be met by the
    // call that armed it, nor emFilaNova by a queue that already existed.
    Estado& s = e();
    s.armadoNa = s.chamadas;
    s.serieAoArmar = serieAtual();
}

// The test for an empty list must come before the push. Steps behind the first are armed when
// their turn comes, in acontece.
void acrescenta(Passo passo) {
    if (e().passos.empty()) armaPrimeiro();
    e().passos.push_back(std::move(passo));
}

Passo passoDoMouse(const Momento& quando, std::initializer_list<ALLEGRO_EVENT> eventos) {
    Passo p{quando, {}, false};
    for (const ALLEGRO_EVENT& ev : eventos) p.eventos.push_back(Pendente{ev, &fonteDoMouse});
    return p;
}

Momento momento(Momento::Chamada chamada) {
    Momento m;
    m.chamada = chamada;
    return m;
}

// A rest's length matches to a microsecond, so a float pace meets its double;
// or up to `folga` shorter.
bool casa(const Momento& m, const Ocorrencia& o) {
    using Chamada = Momento::Chamada;
    // A queue counts as new when its series number is higher than the one noted at arming. A
    // moment without a queue fails this test if a new queue was asked for.
    const bool filaServe = !m.deFilaNova || (o.fila && o.fila->serie > e().serieAoArmar);
    switch (m.chamada) {
        case Chamada::JUNTO: return true;
        case Chamada::ESPERA: return o.chamada == Chamada::ESPERA && o.filaVazia && filaServe;
        case Chamada::LEITURA:
            return (o.chamada == Chamada::LEITURA || o.chamada == Chamada::ESPERA) && filaServe;
        // With segundos 0.5 and folga 0.1, rests from 0.4 to 0.5 match, give or take the
        // microsecond; 0.39 and 0.51 do not.
        case Chamada::PAUSA:
            return o.chamada == Chamada::PAUSA && o.segundos < m.segundos + 1e-6 &&
                   o.segundos > m.segundos - m.folga - 1e-6;
        case Chamada::DESENHO: return o.chamada == Chamada::DESENHO && *o.arquivo == m.arquivo;
        case Chamada::CRIACAO_DE_FILA: return o.chamada == Chamada::CRIACAO_DE_FILA;
    }
    return false;
}

}  // namespace

// Looks at the first step only, so steps happen strictly in script order: a later one whose moment
// comes early keeps waiting.
void acontece(const Ocorrencia& o) {
    Estado& s = e();
    if (s.passos.empty() || s.chamadas <= s.armadoNa || !casa(s.passos.front().quando, o)) return;
    // One moment runs its step and then the JUNTO steps that follow it directly, all at the same
    // clock time.
    do {
        Passo p = std::move(s.passos.front());
        s.passos.pop_front();
        // The step is taken off and the next one armed before the effects run, so effects that
        // come back into acontece do not repeat it.
        armaPrimeiro();
        if (p.interrompe)
            aborta("simulated Allegro: interrupted as scripted at t=" + std::to_string(s.relogio));
        // Steps are written without a time, so their events take the clock of the moment that met
        // them.
        for (Pendente& ev : p.eventos) {
            ev.ev.any.timestamp = s.relogio;
            ev.ev.any.source = ev.origem;
            entregaUm(ev);
        }
        if (p.servidor) mudaServidor(p.servidor);
    } while (!s.passos.empty() && s.passos.front().quando.chamada == Momento::Chamada::JUNTO);
}

// Bypasses the script: the expose goes out at once, through the same delivery and record as a
// scripted one.
void expoeJanela() {
    ALLEGRO_EVENT ev = eventoTela(ALLEGRO_EVENT_DISPLAY_EXPOSE);
    ev.any.timestamp = e().relogio;
    ev.any.source = &fonteDaTela;
    entregaUm(Pendente{ev, &fonteDaTela});
}

// Each event leaves the script before it is delivered, so it is handed out once. One that no queue
// listens to is lost, not kept.
void entregaAte(double t) {
    auto& roteiro = e().roteiro;
    while (!roteiro.empty() && roteiro.begin()->first <= t) {
        Pendente p = roteiro.begin()->second;
        roteiro.erase(roteiro.begin());
        entregaUm(p);
    }
}

// Events due on the way are queued before the clock moves. A target not ahead of the clock returns
// early and leaves chamadasParado counting.
void avancaPara(double t) {
    Estado& s = e();
    if (t <= s.relogio) return;
    if (t > s.limiteTempo) {
        aborta("simulated Allegro: the virtual clock would pass its limit of " +
               std::to_string(s.limiteTempo) + " s (now " + std::to_string(s.relogio) +
               " s, asked for " + std::to_string(t) + " s): a screen that never ends?");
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
void move(double t, int x, int y) {
    agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_AXES, x, y, 0), &fonteDoMouse);
}
void evento(double t, ALLEGRO_EVENT ev) {
    ALLEGRO_EVENT_SOURCE* origem = ev.any.source ? ev.any.source : &fonteDoMouse;
    agenda(t, ev, origem);
}
ALLEGRO_EVENT_SOURCE* fonteMouse() { return &fonteDoMouse; }
void eventoDaTela(double t, ALLEGRO_EVENT_TYPE tipo) { agenda(t, eventoTela(tipo), &fonteDaTela); }
ALLEGRO_EVENT_SOURCE* fonteTela() { return &fonteDaTela; }
// Counts timed events and steps together: a timed clique adds two, a clique on a moment adds one.
size_t pendentes() { return e().roteiro.size() + e().passos.size(); }

Momento Momento::emFilaNova() const {
    Momento m = *this;
    m.deFilaNova = true;
    return m;
}
Momento naEspera() { return momento(Momento::Chamada::ESPERA); }
Momento naLeitura() { return momento(Momento::Chamada::LEITURA); }
Momento naPausa(double segundos, double folga) {
    Momento m = momento(Momento::Chamada::PAUSA);
    m.segundos = segundos;
    m.folga = folga;
    return m;
}
Momento noDesenho(const std::string& arquivo) {
    Momento m = momento(Momento::Chamada::DESENHO);
    m.arquivo = arquivo;
    return m;
}
Momento naCriacaoDeFila() { return momento(Momento::Chamada::CRIACAO_DE_FILA); }
Momento junto() { return momento(Momento::Chamada::JUNTO); }

void pressiona(const Momento& quando, int x, int y, int botao) {
    acrescenta(passoDoMouse(quando, {eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, x, y, botao)}));
}
void solta(const Momento& quando, int x, int y, int botao) {
    acrescenta(passoDoMouse(quando, {eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y, botao)}));
}
// Press and release belong to one step and carry the same timestamp, unlike the timed clique,
// which spaces them by DURACAO_CLIQUE.
void clique(const Momento& quando, int x, int y, int botao) {
    acrescenta(passoDoMouse(quando, {eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, x, y, botao),
                                     eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y, botao)}));
}
void move(const Momento& quando, int x, int y) {
    acrescenta(passoDoMouse(quando, {eventoMouse(ALLEGRO_EVENT_MOUSE_AXES, x, y, 0)}));
}
void eventoDaTela(const Momento& quando, ALLEGRO_EVENT_TYPE tipo) {
    acrescenta(Passo{quando, {Pendente{eventoTela(tipo), &fonteDaTela}}, false});
}
// An empty step uses up one matching moment. Put before another step, it makes that one wait for
// the next match.
void deixaPassar(const Momento& quando) { acrescenta(Passo{quando, {}, false}); }
void perdeServidor(const Momento& quando) { acrescenta(Passo{quando, {}, false, -1}); }
void voltaServidor(const Momento& quando) { acrescenta(Passo{quando, {}, false, +1}); }
void interrompe(const Momento& quando) { acrescenta(Passo{quando, {}, true}); }

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

double al_get_time(void) {
    chegada();
    confere();
    return e().relogio;
}

// Steps happen before the record and before the clock moves, so an event tied to this rest is
// stamped with its start. A negative length is recorded as given but moves the clock by 0.
void al_rest(double seconds) {
    chegada();
    confere();
    acontece({Momento::Chamada::PAUSA, seconds});
    Registro r = novo(Tipo::PAUSA);
    r.segundos = seconds;
    anota(r);
    avancaPara(e().relogio + std::max(0.0, seconds));
}

}  // extern "C"
