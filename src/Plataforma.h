// What the game needs of the machine it runs on that Allegro does not give
// it. Each target has its own implementation beside the library it runs
// on: desktop/ for the real Allegro on X11, tests/simulado/ for the screen
// tests, web/ for the browser.
#ifndef CROMAVEL_PLATAFORMA_H
#define CROMAVEL_PLATAFORMA_H

namespace plataforma {

// Before the library starts (no thread of its own is running yet).
void antesDaBiblioteca();

// Before the window opens: from then on, should the display go away (the
// session ends), the program ends at once, after one line on stderr.
void vigiaATela();

// Before the window opens: the desktop's scale on a high-density screen
// (2 at 200 %), at least 1, and no more than lets a window of `largura` x
// `altura` times it fit the screen's work area.
int escala(int largura, int altura);

}  // namespace plataforma

#endif
