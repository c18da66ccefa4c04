#include "Recursos.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "Interface.h"

void Libera::operator()(ALLEGRO_BITMAP* imagem) const { al_destroy_bitmap(imagem); }
void Libera::operator()(ALLEGRO_SAMPLE* som) const { al_destroy_sample(som); }
void Libera::operator()(ALLEGRO_FONT* fonte) const { al_destroy_font(fonte); }
void Libera::operator()(ALLEGRO_EVENT_QUEUE* fila) const { al_destroy_event_queue(fila); }
void Libera::operator()(ALLEGRO_DISPLAY* tela) const { al_destroy_display(tela); }

void diz(const std::string& linha) { (void)std::fprintf(stderr, "cromavel: %s\n", linha.c_str()); }

bool arquivoPresente(const char* arquivo) {
    std::FILE* f = std::fopen(arquivo, "rb");
    if (f) (void)std::fclose(f);  // only opened to read: nothing to lose
    return f != nullptr;
}

namespace {

// A data file that is there but cannot be read is named once, the first
// time it fails; missing ones were listed at start-up. The names already
// told are the one thing kept for the whole run.
template <class Alca>
Alca confere(Alca alca, const char* arquivo) {
    if (alca) return alca;
    if (arquivoPresente(arquivo)) {
        static std::set<std::string> avisados;
        if (avisados.insert(arquivo).second)
            diz(std::string("aviso: arquivo de dados ilegível: ") + arquivo);
    }
    return alca;
}

}  // namespace

Imagem carregaImagem(const char* arquivo) {
    return confere(Imagem(al_load_bitmap(arquivo)), arquivo);
}

Som carregaSom(const char* arquivo) {
    // Without a sound device nothing could play it anyway.
    if (!al_is_audio_installed()) return nullptr;
    return confere(Som(al_load_sample(arquivo)), arquivo);
}

Fonte carregaFonte(const char* arquivo, int tamanho) {
    return confere(Fonte(al_load_font(arquivo, tamanho, 0)), arquivo);
}

namespace {

FilaEventos novaFila(ALLEGRO_DISPLAY* tela) {
    FilaEventos fila(al_create_event_queue());
    if (!fila) {
        // No click could ever reach the screen: its wait would never end,
        // and the window's close button does nothing.
        diz("erro: não foi possível criar uma fila de eventos");
        std::exit(1);
    }
    ALLEGRO_EVENT_SOURCE* mouse = al_get_mouse_event_source();
    if (mouse) al_register_event_source(fila.get(), mouse);
    if (tela) al_register_event_source(fila.get(), al_get_display_event_source(tela));
    return fila;
}

}  // namespace

FilaEventos novaFilaMouse() { return novaFila(nullptr); }

FilaEventos novaFilaDeEspera() { return novaFila(al_get_current_display()); }

void desenha(const Imagem& imagem, tabuleiro::Ponto onde) {
    if (imagem) al_draw_bitmap(imagem.get(), onde.x, onde.y, 0);
}

void desenha(const tabuleiro::Botao& botao, const Imagem& imagem) {
    desenha(imagem, botao.desenho);
}

void toca(const Som& som, float ganho) {
    if (som) al_play_sample(som.get(), ganho, 0.0f, 1.0f, ALLEGRO_PLAYMODE_ONCE, nullptr);
}

bool tocaEmLaco(const Som& som, ALLEGRO_SAMPLE_ID* id) {
    return som && al_play_sample(som.get(), 1.0f, 0.0f, 1.0f, ALLEGRO_PLAYMODE_LOOP, id);
}

void escreve(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
             const char* texto) {
    if (fonte) al_draw_text(fonte.get(), cor, onde.x, onde.y, alinhamento, texto);
}

void escreveNumero(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
                   int numero) {
    if (fonte) al_draw_textf(fonte.get(), cor, onde.x, onde.y, alinhamento, "%d", numero);
}

void acendePad(int cor, const Imagem& claro, const Som& som, float tempo, int acerto,
               int ponto_recorde) {
    const tabuleiro::Pad& pad = tabuleiro::PADS[cor];
    desenha(claro, pad.luz);
    mostraQuadro();
    toca(som, pad.ganho);
    al_rest(tempo);
    Interface().desenhaNovoJogo(acerto, ponto_recorde);
}

void mostraQuadro() {
    ALLEGRO_DISPLAY* tela = al_get_current_display();
    ALLEGRO_BITMAP* quadro = al_get_target_bitmap();
    if (tela && quadro && quadro != al_get_backbuffer(tela)) {
        // Where the frame stays, a flip leaves the back buffer as the driver
        // pleases (the frame before last, or anything): the whole frame goes
        // over it before each flip.
        al_set_target_backbuffer(tela);
        al_draw_bitmap(quadro, 0, 0, 0);
        al_flip_display();
        al_set_target_bitmap(quadro);
    } else {
        al_flip_display();
    }
}

Imagem abreQuadro() {
    if (!al_get_current_display()) return nullptr;
    Imagem quadro(al_create_bitmap(tabuleiro::LARGURA, tabuleiro::ALTURA));
    if (quadro) {
        al_set_target_bitmap(quadro.get());
        al_clear_to_color(al_map_rgb(0, 0, 0));
    }
    return quadro;
}

namespace {

// Alike to within what a back buffer of fewer bits per colour loses.
bool parecidas(ALLEGRO_COLOR a, ALLEGRO_COLOR b) {
    constexpr int TOLERANCIA = 8;
    unsigned char ra, ga, ba, rb, gb, bb;
    al_unmap_rgb(a, &ra, &ga, &ba);
    al_unmap_rgb(b, &rb, &gb, &bb);
    return std::abs(ra - rb) <= TOLERANCIA && std::abs(ga - gb) <= TOLERANCIA &&
           std::abs(ba - bb) <= TOLERANCIA;
}

// Whether the back buffer, read while it is the target, holds the frame's
// picture at every point of a fine grid, and that picture can tell: a black
// one would look the same in a buffer that was swapped (the frame before it
// was black).
bool guardaAFigura(ALLEGRO_BITMAP* fundo, ALLEGRO_BITMAP* quadro) {
    constexpr int PASSO = 8;
    const ALLEGRO_COLOR preto = al_map_rgb(0, 0, 0);
    bool distingue = false;
    for (int y = PASSO / 2; y < tabuleiro::ALTURA; y += PASSO) {
        for (int x = PASSO / 2; x < tabuleiro::LARGURA; x += PASSO) {
            const ALLEGRO_COLOR mostrada = al_get_pixel(quadro, x, y);
            if (!parecidas(mostrada, al_get_pixel(fundo, x, y))) return false;
            distingue = distingue || !parecidas(mostrada, preto);
        }
    }
    return distingue;
}

}  // namespace

void confereQuadro(Imagem& quadro) {
    ALLEGRO_DISPLAY* tela = al_get_current_display();
    if (!quadro || !tela) return;
    // Allegro reads a bitmap from the framebuffer bound when it is locked:
    // the back buffer's own only while the back buffer is the target (with
    // the frame as the target, it would read the frame). Locked once each,
    // the points are read from memory.
    al_set_target_backbuffer(tela);
    ALLEGRO_BITMAP* fundo = al_get_backbuffer(tela);
    bool mantido = false;
    if (al_lock_bitmap(fundo, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY)) {
        if (al_lock_bitmap(quadro.get(), ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY)) {
            mantido = guardaAFigura(fundo, quadro.get());
            al_unlock_bitmap(quadro.get());
        }
        al_unlock_bitmap(fundo);
    }
    if (mantido) {
        quadro.reset();  // drawing stays on the back buffer
    } else {
        al_set_target_bitmap(quadro.get());
    }
}

void aguardaEvento(FilaEventos& fila) {
    if (fila) al_wait_for_event(fila.get(), nullptr);
}
