// What the game needs of the machine it runs on that Allegro does not give
// it. Each target has its own implementation beside the library it runs
// on: desktop/ for the real Allegro on X11, tests/simulado/ for the screen
// tests, web/ for the browser.
#ifndef CROMAVEL_PLATAFORMA_H
#define CROMAVEL_PLATAFORMA_H

#include <string>

namespace plataforma {

// Before the library starts (no thread of its own is running yet).
void antesDaBiblioteca();

// Before the window opens: from then on, should the display go away (the
// session ends), the program ends after one line on stderr, as soon as the
// records handed to a GravadorDeRecorde are stored (esperaOsRecordes).
void vigiaATela();

// After the window could not be opened: what is missing for one, in the
// player's words (no display server there, or one without OpenGL); "" when
// nothing is seen missing.
std::string faltaParaAJanela();

// Once the sound is up: watches the sound server it plays to, at no cost
// while nothing changes. Should the server go away, `perdeu` is called;
// once a server answers again, `voltou`, which says whether the sound is
// back (if not, the watch asks again a little later). Both may come on a
// thread of the platform's own, at any moment. Where the sound has no
// server to lose, nothing is watched.
void vigiaOSom(void (*perdeu)(), bool (*voltou)());

// Whether the library's loader may be handed the picture at `caminho`.
// Where the loader trusts a file cut short and leaves the library stuck
// (Allegro's PNG loader on the desktop), only a whole picture may; a
// missing one the loader finds missing by itself.
bool figuraLegivel(const std::string& caminho);

// Before the window opens: the desktop's scale on a high-density screen
// (2 at 200 %), at least 1, and no more than lets a window of `largura` x
// `altura` times it fit the screen's work area.
int escala(int largura, int altura);

}  // namespace plataforma

#endif
