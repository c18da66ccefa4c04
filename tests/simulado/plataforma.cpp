// The machine under the screen tests: no display server to lose, no
// environment to set before the library starts, the scale a test sets; the
// sound server is lost and found again as a test scripts it
// (sim::perdeServidor). Pictures are checked whole as on the desktop, so a
// screen sees what the game's own check refuses.
#include "Plataforma.h"

#include "Figuras.h"
#include "interno.h"

namespace sim {

void escalaDaTela(int escala) { interno::e().escala = escala; }

}  // namespace sim

using namespace sim::interno;

namespace plataforma {

void antesDaBiblioteca() {}

void vigiaATela() {}

std::string faltaParaAJanela() { return ""; }

bool figuraLegivel(const std::string& caminho) { return figuras::legivel(caminho); }

void vigiaOSom(void (*perdeu)(), bool (*voltou)()) {
    chegada();
    Estado& s = e();
    s.perdeu = perdeu;
    s.voltou = voltou;
    s.servidorPerdido = false;
    sim::Registro r = novo(sim::Tipo::SERVIDOR);
    r.arquivo = "vigia";
    anota(r);
}

int escala(int /*largura*/, int /*altura*/) { return sim::interno::e().escala; }

}  // namespace plataforma

namespace sim::interno {

void mudaServidor(int servidor) {
    Estado& s = e();
    if (!s.perdeu || s.servidorPerdido == (servidor < 0)) return;
    Registro r = novo(Tipo::SERVIDOR);
    r.arquivo = servidor < 0 ? "perdeu" : "voltou";
    anota(r);
    if (servidor < 0) {
        s.servidorPerdido = true;
        s.perdeu();
    } else {
        s.servidorPerdido = !s.voltou();
        // What the watch was told back, once it is known.
        for (auto it = s.registro.rbegin(); it != s.registro.rend(); ++it)
            if (it->tipo == Tipo::SERVIDOR) {
                it->sucesso = !s.servidorPerdido;
                break;
            }
    }
}

}  // namespace sim::interno
