// The machine under the screen tests: no display server to lose, no
// environment to set before the library starts, the scale a test sets.
#include "Plataforma.h"
#include "interno.h"

namespace sim {

void escalaDaTela(int escala) { interno::e().escala = escala; }

}  // namespace sim

namespace plataforma {

void antesDaBiblioteca() {}

void vigiaATela() {}

int escala(int /*largura*/, int /*altura*/) { return sim::interno::e().escala; }

}  // namespace plataforma
