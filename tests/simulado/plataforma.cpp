// The machine under the screen tests: no display server to lose, no
// environment to set before the library starts.
#include "Plataforma.h"

namespace plataforma {

void antesDaBiblioteca() {}

void vigiaATela() {}

std::string faltaParaAJanela() { return ""; }

}  // namespace plataforma
