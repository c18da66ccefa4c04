// Ownership and null-safe use of Allegro handles, the frame shown on screen,
// and the one waiting loop every screen shares.
#ifndef CROMAVEL_RECURSOS_H
#define CROMAVEL_RECURSOS_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>

#include <memory>
#include <string>

#include "Tabuleiro.h"

// One deleter for every kind of handle, so each is released exactly once on
// every way out of a screen.
struct Libera {
    void operator()(ALLEGRO_BITMAP* imagem) const;
    void operator()(ALLEGRO_SAMPLE* som) const;
    void operator()(ALLEGRO_FONT* fonte) const;
    void operator()(ALLEGRO_EVENT_QUEUE* fila) const;
    void operator()(ALLEGRO_DISPLAY* tela) const;
};

using Imagem = std::unique_ptr<ALLEGRO_BITMAP, Libera>;
using Som = std::unique_ptr<ALLEGRO_SAMPLE, Libera>;
using Fonte = std::unique_ptr<ALLEGRO_FONT, Libera>;
using FilaEventos = std::unique_ptr<ALLEGRO_EVENT_QUEUE, Libera>;
using Tela = std::unique_ptr<ALLEGRO_DISPLAY, Libera>;

// Whether a data file is there for the game to read; what is not is named
// at start-up.
bool arquivoPresente(const char* arquivo);

// Loaders: a missing or unreadable file gives an empty handle (a file that
// is there but cannot be read is named on stderr, once).
Imagem carregaImagem(const char* arquivo);
Som carregaSom(const char* arquivo);  // empty as well when the game runs silent
Fonte carregaFonte(const char* arquivo, int tamanho);
// A new event queue that sees only mouse events from now on. When none can
// be made: an empty handle, after one error line. No screen could be left
// without one, so the screen that gets it ends, and the program with it
// (status 1).
FilaEventos novaFilaMouse();
// The same for a screen that waits: it also hears the window, so it learns
// when its picture must be shown again (expose). The window's other events,
// its close button's included, are ignored.
FilaEventos novaFilaDeEspera();

// Users of handles: an empty handle is skipped, never passed to Allegro.
void desenha(const Imagem& imagem, tabuleiro::Ponto onde);
void desenha(const tabuleiro::Botao& botao, const Imagem& imagem);
// Plays once, centred, at the file's own pace.
void toca(const Som& som, float ganho);
// Plays looped; true when it started, and then `id` can stop it.
bool tocaEmLaco(const Som& som, ALLEGRO_SAMPLE_ID* id);
// Stops what tocaEmLaco started.
void para(ALLEGRO_SAMPLE_ID* id);

// The sound server went away (see plataforma::vigiaOSom): Allegro's voice,
// whose thread would spin writing to it, goes, and the game runs silent,
// after one line on stderr. The samples and the one reserved instance stay:
// every handle a screen holds stays good, and what plays meanwhile waits.
void calaOSom();
// A server answers again: a new voice takes the mixer, and what was playing
// (the menu's music) plays on. False when the voice could not be made.
bool devolveOSom();

void escreve(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
             const char* texto);
void escreveNumero(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
                   int numero);

// Shows what has been drawn so far. Screens draw over the last frame; when
// drawing goes to a frame bitmap (see abreQuadro), the whole of it is copied
// to the window before each flip, so nothing depends on what a flip leaves
// in the back buffer; scaled up smoothly to fill a window larger than the
// board.
void mostraQuadro();

// A black frame of our own, of the board's size, that drawing goes to from
// now on, for as long as it lives; none without a window.
Imagem abreQuadro();

// How many times the board's size the window is (1 without one): the
// desktop's scale on a high-density screen.
int escalaDaTela();

// Call right after the first picture shown over the black window. A window
// larger than the board keeps the frame, to be scaled up at each flip.
// Drivers
// differ in what a flip leaves in the back buffer: the picture just shown
// (most software renderers), the frame before it (buffers swapped), or
// anything (discarded). Where the back buffer, read as the target, still
// holds that picture, drawing goes straight to it from now on and the frame
// is released: copying the frame at every flip costs a software renderer
// several milliseconds. Elsewhere, or where the picture cannot tell (all
// black), the frame stays.
void confereQuadro(Imagem& quadro);

// Where a stretch of a game leaves it: on with the game, back to the menu
// (the back button, the game over), or out of the program, as no event queue
// could be made.
enum class Rumo { SEGUE, MENU, SEM_FILA };

// What a click handler decided about one mouse-button release: wait on,
// stop once the queue is empty (the releases already queued are still
// handed over, and a later decision to stop replaces this one), or stop at
// once. `valor` carries what the release hit (a pad, a level) to the screen.
// SEM_FILA: the screen had no event queue, or a screen it opened ended for
// want of one; nothing is handed over any more.
struct Decisao {
    enum Passo { SEGUE, PARA_AO_ESVAZIAR, PARA_JA, SEM_FILA };
    Passo passo = SEGUE;
    int valor = tabuleiro::NENHUM;

    static constexpr Decisao segue() { return {}; }
    static constexpr Decisao paraAoEsvaziar(int valor = tabuleiro::NENHUM) {
        return {PARA_AO_ESVAZIAR, valor};
    }
    static constexpr Decisao paraJa(int valor = tabuleiro::NENHUM) { return {PARA_JA, valor}; }
    static constexpr Decisao semFila() { return {SEM_FILA, tabuleiro::NENHUM}; }
    constexpr bool imediata() const { return passo == PARA_JA || passo == SEM_FILA; }
};

// The handler of the drains where only the back button counts (the
// playback's, and the one after a round): it stops them at once.
constexpr Decisao soVoltar(int x, int y) {
    return tabuleiro::noVoltar(x, y) ? Decisao::paraJa() : Decisao::segue();
}

// Takes the queued events oldest first and hands each mouse-button release
// to `solta(x, y)`, which returns a Decisao; returns the decision that
// stands once the queue is empty, or one to stop at once as soon as it is
// made. An expose of the window sets `*exposta`. The queue is read through
// its owner, as a handler may replace it. Positions reach `solta` in board
// pixels, whatever the window's scale.
template <class Solta>
Decisao esvazia(FilaEventos& fila, Solta&& solta, bool* exposta = nullptr) {
    Decisao vale;
    ALLEGRO_EVENT evento;
    while (fila && !al_is_event_queue_empty(fila.get())) {
        al_wait_for_event(fila.get(), &evento);
        if (evento.type == ALLEGRO_EVENT_DISPLAY_EXPOSE && exposta) *exposta = true;
        if (evento.type != ALLEGRO_EVENT_MOUSE_BUTTON_UP) continue;
        const int escala = escalaDaTela();
        const Decisao decisao = solta(evento.mouse.x / escala, evento.mouse.y / escala);
        if (decisao.imediata()) return decisao;
        if (decisao.passo != Decisao::SEGUE) vale = decisao;
    }
    return vale;
}

// Time kept on Allegro's clock for what the player must see on time (the
// loading bar, the countdown, the lights of a playback, the game-over hold):
// each wait ends at its deadline counted from the start, not a fixed time
// after whatever came before it. On most displays a flip waits for the
// screen's next refresh (1/60 s); those waits, and the drawing, then come
// out of the rests instead of adding up.
class Compasso {
public:
    Compasso() : marco(al_get_time()) {}
    // Sleeps until `segundos` after the last deadline (the start, at
    // first); at once when that is already past.
    void espera(double segundos) {
        marco += segundos;
        const double falta = marco - al_get_time();
        if (falta > 0) al_rest(falta);
    }
    // Whether the deadline `segundos` after the last one is still ahead.
    bool aTempo(double segundos) const { return al_get_time() < marco + segundos; }

private:
    double marco;
};

// Sleeps until the queue holds an event, and leaves it there.
void aguardaEvento(FilaEventos& fila);

// The waiting loop: show the frame, empty the queue, repeat until `solta`
// decides to stop; returns that decision. Between passes it sleeps until an
// event comes, and shows the frame again only when the window asks
// (expose): a mouse moving over it costs a drain, not a flip. Without a
// queue it returns SEM_FILA at once, as no click could ever end it.
template <class Solta>
Decisao aguarda(FilaEventos& fila, Solta&& solta) {
    bool mostra = true;
    for (;;) {
        if (!fila) return Decisao::semFila();
        if (mostra) mostraQuadro();
        mostra = false;
        const Decisao decisao = esvazia(fila, solta, &mostra);
        if (decisao.passo != Decisao::SEGUE) return decisao;
        if (!mostra) aguardaEvento(fila);
    }
}

#endif
