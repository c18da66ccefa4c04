// The desktop's scale on a high-density screen, read as GTK and Qt programs
// read it on X11, so the game's window is as large as every other
// program's there.
#include <cstdlib>

#include "Plataforma.h"

// Last: its macros (None, Bool, Status...) would reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// What the desktop asks for: GDK_SCALE when it is set (0 or junk count as
// 1, as GTK takes them), else the resource Xft.dpi over 96, rounded down;
// nothing absurd (the window must fit the screen anyway).
// Compositors that scale X11 programs themselves keep Xft.dpi at 96.
int pedida(Display* tela) {
    if (const char* gdk = std::getenv("GDK_SCALE")) {
        const long n = std::strtol(gdk, nullptr, 10);
        return n < 1 || n > 64 ? 1 : static_cast<int>(n);
    }
    const char* dpi = XGetDefault(tela, "Xft", "dpi");
    const double pontos = dpi ? std::strtod(dpi, nullptr) : 0.0;
    return pontos >= 96.0 && pontos < 96.0 * 64 ? static_cast<int>(pontos / 96.0) : 1;
}

// The area windows may take on the current desktop (_NET_WORKAREA: the
// screen less its panels), else the whole screen.
void areaUtil(Display* tela, long& largura, long& altura) {
    const Window raiz = DefaultRootWindow(tela);
    largura = DisplayWidth(tela, DefaultScreen(tela));
    altura = DisplayHeight(tela, DefaultScreen(tela));
    long atual = 0;
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* dados = nullptr;
    const Atom desktop = XInternAtom(tela, "_NET_CURRENT_DESKTOP", True);
    if (desktop != 0 && XGetWindowProperty(tela, raiz, desktop, 0, 1, False, XA_CARDINAL, &tipo,
                                           &formato, &n, &resto, &dados) == Success) {
        // Format 32 properties come as longs, whatever their width.
        if (dados && n == 1 && formato == 32) atual = reinterpret_cast<long*>(dados)[0];
        if (dados) XFree(dados);
        dados = nullptr;
    }
    const Atom area = XInternAtom(tela, "_NET_WORKAREA", True);
    if (area != 0 && XGetWindowProperty(tela, raiz, area, 4 * atual, 4, False, XA_CARDINAL, &tipo,
                                        &formato, &n, &resto, &dados) == Success) {
        const long* xywh = reinterpret_cast<long*>(dados);
        if (dados && n == 4 && formato == 32 && xywh[2] > 0 && xywh[3] > 0) {
            largura = xywh[2];
            altura = xywh[3];
        }
        if (dados) XFree(dados);
    }
}

}  // namespace

namespace plataforma {

int escala(int largura, int altura) {
    // A connection of our own, before Allegro's window: closed at once.
    Display* tela = XOpenDisplay(nullptr);
    if (!tela) return 1;
    long livreL = 0, livreA = 0;
    areaUtil(tela, livreL, livreA);
    int n = pedida(tela);
    XCloseDisplay(tela);
    while (n > 1 &&
           (static_cast<long>(largura) * n > livreL || static_cast<long>(altura) * n > livreA))
        --n;
    return n < 1 ? 1 : n;
}

}  // namespace plataforma
