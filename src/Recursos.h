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

// One line on stderr, after the program's name. A line stderr refuses has
// nowhere else to go, so nothing is returned.
void diz(const std::string& linha);

// Whether a data file is there for the game to read; what is not is named
// at start-up.
bool arquivoPresente(const char* arquivo);

// Loaders: a missing or unreadable file gives an empty handle (a file that
// is there but cannot be read is named on stderr, once).
Imagem carregaImagem(const char* arquivo);
Som carregaSom(const char* arquivo);  // empty as well when the game runs silent
Fonte carregaFonte(const char* arquivo, int tamanho);
// A new event queue that sees only mouse events from now on. When none can
// be made the program ends with status 1, as no screen could be left.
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
void escreve(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
             const char* texto);
void escreveNumero(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
                   int numero);

// Lights pad `cor` over the board as last shown, sounds it, keeps it lit for
// `tempo`, then redraws the plain board with the score and record given.
void acendePad(int cor, const Imagem& claro, const Som& som, float tempo, int acerto,
               int ponto_recorde);

// Shows what has been drawn so far. Screens draw over the last frame; when
// drawing goes to a frame bitmap (see abreQuadro), the whole of it is copied
// to the window before each flip, so nothing depends on what a flip leaves
// in the back buffer.
void mostraQuadro();

// A black frame of our own that drawing goes to from now on, for as long as
// it lives; none without a window.
Imagem abreQuadro();

// Call right after the first picture shown over the black window. Drivers
// differ in what a flip leaves in the back buffer: the picture just shown
// (most software renderers), the frame before it (buffers swapped), or
// anything (discarded). Where the back buffer, read as the target, still
// holds that picture, drawing goes straight to it from now on and the frame
// is released: copying the frame at every flip costs a software renderer
// several milliseconds. Elsewhere, or where the picture cannot tell (all
// black), the frame stays.
void confereQuadro(Imagem& quadro);

// Takes the queued events oldest first and hands each mouse-button release
// to `solta(x, y)`; stops early, returning true, when `solta` returns true.
// An expose of the window sets `*exposta`. The queue is read through its
// owner, as a handler may replace it.
template <class Solta>
bool esvazia(FilaEventos& fila, Solta&& solta, bool* exposta = nullptr) {
    ALLEGRO_EVENT evento;
    while (fila && !al_is_event_queue_empty(fila.get())) {
        al_wait_for_event(fila.get(), &evento);
        if (evento.type == ALLEGRO_EVENT_DISPLAY_EXPOSE && exposta) *exposta = true;
        if (evento.type == ALLEGRO_EVENT_MOUSE_BUTTON_UP && solta(evento.mouse.x, evento.mouse.y))
            return true;
    }
    return false;
}

// Sleeps until the queue holds an event, and leaves it there.
void aguardaEvento(FilaEventos& fila);

// The waiting loop: show the frame, empty the queue, repeat until `pronto`
// holds with the queue empty or `solta` stops it early (then true). Between
// passes it sleeps until an event comes, and shows the frame again only when
// the window asks (expose): a mouse moving over it costs a drain, not a flip.
template <class Solta>
bool aguarda(FilaEventos& fila, const int& pronto, Solta&& solta) {
    bool mostra = true;
    while (!pronto) {
        if (mostra) mostraQuadro();
        mostra = false;
        if (esvazia(fila, solta, &mostra)) return true;
        if (!pronto && !mostra) aguardaEvento(fila);
    }
    return false;
}

#endif
