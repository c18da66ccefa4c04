// The desktop: Allegro on X11 (or Xwayland), GTK for the message box.
#include "Plataforma.h"

#include <allegro5/allegro_native_dialog.h>

#include <cstdlib>
#include <string>

#include "Figuras.h"
#include "Fim.h"
#include "Idioma.h"

// Last: its macros (None, Bool, Status...) would reach the headers above.
#include <X11/Xlib.h>

namespace {

// Xlib calls this when the display is gone: the session ended and the X
// server (or Xwayland) exited. Xlib's own handler calls exit() there, on
// Allegro's X thread, and the library's exit-time clean-up then waits
// forever to destroy the event queue a waiting screen sleeps on, or races
// a busy screen into a crash. Nothing is left to show, so the game ends as
// soon as the records shown are stored. Each thread that meets the dead
// connection calls this, the game's own and Allegro's: the first one ends
// the game, with one line. While a message box is open, GTK's own handler
// is in force and ends it, silently.
int perdeuATela(Display* /*tela*/) { fim::termina(traduz("a tela se fechou; o jogo termina"), 0); }

}  // namespace

// The game's calls of the message box reach this (the link's --wrap, which
// makes the names). The first box starts GTK, which puts its own handler of
// a lost display in place of ours for the whole program, and that one ends
// the game at once, records pending or not: ours goes back as soon as the
// box is closed.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {
int __real_al_show_native_message_box(ALLEGRO_DISPLAY* tela, const char* titulo,
                                      const char* cabecalho, const char* texto, const char* botoes,
                                      int opcoes);
int __wrap_al_show_native_message_box(ALLEGRO_DISPLAY* tela, const char* titulo,
                                      const char* cabecalho, const char* texto, const char* botoes,
                                      int opcoes) {
    const int botao =
        __real_al_show_native_message_box(tela, titulo, cabecalho, texto, botoes, opcoes);
    plataforma::vigiaATela();
    return botao;
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)

namespace plataforma {

void antesDaBiblioteca() {
    // Allegro's window is an X11 one, and its message box is drawn by GTK
    // for it. In a Wayland session (where the game runs through Xwayland)
    // GTK would choose Wayland, and Allegro, taking GTK's display for an
    // X11 one, crashes when the box opens. Set before any thread starts.
    setenv("GDK_BACKEND", "x11", 1);
    fim::vigiaSinais();
}

void vigiaATela() { XSetIOErrorHandler(perdeuATela); }

std::string faltaParaAJanela() {
    // Allegro's window is an X11 one with OpenGL: a server to reach at
    // DISPLAY, and GLX in it.
    const char* nome = std::getenv("DISPLAY");
    if (!nome || !*nome) return traduz("a variável DISPLAY não está definida");
    Display* tela = XOpenDisplay(nullptr);
    if (!tela) return idioma::formata(traduz("nenhum servidor X responde em %s"), nome);
    int operacao = 0, evento = 0, erro = 0;
    const bool glx = XQueryExtension(tela, "GLX", &operacao, &evento, &erro);
    XCloseDisplay(tela);
    if (!glx) return idioma::formata(traduz("o servidor X em %s não tem OpenGL (GLX)"), nome);
    return "";
}

// Allegro's PNG loader, stopped by a file cut short, leaves the picture it
// had begun locked, at every load, and the window then never closes.
bool figuraLegivel(const std::string& caminho) { return figuras::legivel(caminho); }

}  // namespace plataforma
