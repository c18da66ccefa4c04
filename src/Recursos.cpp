#include "Recursos.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Idioma.h"
#include "Plataforma.h"

namespace {

// Held by every call the game makes on Allegro's sound, as calaOSom and
// devolveOSom may come from another thread: nothing plays or stops while
// the voice changes under it.
std::mutex& travaDoSom() {
    static std::mutex trava;
    return trava;
}

using Trava = std::lock_guard<std::mutex>;

}  // namespace

void Libera::operator()(ALLEGRO_BITMAP* imagem) const { al_destroy_bitmap(imagem); }
void Libera::operator()(ALLEGRO_SAMPLE* som) const {
    const Trava trava(travaDoSom());
    al_destroy_sample(som);
}
void Libera::operator()(ALLEGRO_FONT* fonte) const { al_destroy_font(fonte); }
void Libera::operator()(ALLEGRO_EVENT_QUEUE* fila) const { al_destroy_event_queue(fila); }
void Libera::operator()(ALLEGRO_DISPLAY* tela) const { al_destroy_display(tela); }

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
            diz(idioma::formata(traduz("aviso: arquivo de dados ilegível: %s"), arquivo));
    }
    return alca;
}

}  // namespace

Imagem carregaImagem(const char* arquivo) {
    // The picture in the player's language when the game has one.
    const std::string caminho = idioma::arquivo(arquivo);
    // Some loaders, given a picture cut short, leave the library stuck.
    if (!plataforma::figuraLegivel(caminho)) return confere(Imagem(), caminho.c_str());
    return confere(Imagem(al_load_bitmap(caminho.c_str())), caminho.c_str());
}

Som carregaSom(const char* arquivo) {
    // Without a sound device nothing could play it anyway.
    if (!al_is_audio_installed()) return nullptr;
    ALLEGRO_SAMPLE* som;
    {
        const Trava trava(travaDoSom());
        som = al_load_sample(arquivo);
    }
    return confere(Som(som), arquivo);
}

Fonte carregaFonte(const char* arquivo, int tamanho) {
    return confere(Fonte(al_load_font(arquivo, tamanho, 0)), arquivo);
}

namespace {

FilaEventos novaFila(ALLEGRO_DISPLAY* tela) {
    FilaEventos fila(al_create_event_queue());
    if (!fila) {
        // No click could ever reach the screen: its wait would never end,
        // and the window's close button does nothing. Its screen ends, and
        // the program after it.
        diz(traduz("erro: não foi possível criar uma fila de eventos"));
        return fila;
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
    if (!som) return;
    const Trava trava(travaDoSom());
    // Without a voice it would wait, and sound once the server is back, long
    // after the moment it belongs to (and hold the one instance meanwhile).
    if (!al_get_default_voice()) return;
    al_play_sample(som.get(), ganho, 0.0f, 1.0f, ALLEGRO_PLAYMODE_ONCE, nullptr);
}

bool tocaEmLaco(const Som& som, ALLEGRO_SAMPLE_ID* id) {
    if (!som) return false;
    const Trava trava(travaDoSom());
    return al_play_sample(som.get(), 1.0f, 0.0f, 1.0f, ALLEGRO_PLAYMODE_LOOP, id);
}

void para(ALLEGRO_SAMPLE_ID* id) {
    const Trava trava(travaDoSom());
    al_stop_sample(id);
}

void calaOSom() {
    diz(traduz("aviso: o servidor de som se foi; o jogo segue mudo até ele voltar"));
    const Trava trava(travaDoSom());
    // Without a voice the mixer and what is attached to it stand still.
    al_set_default_voice(nullptr);
}

bool devolveOSom() {
    const Trava trava(travaDoSom());
    ALLEGRO_MIXER* mixer = al_get_default_mixer();
    if (!mixer || al_get_default_voice()) return true;
    // The voice Allegro makes for its mixer: 16 bits, at the mixer's rate.
    ALLEGRO_VOICE* voz = al_create_voice(al_get_mixer_frequency(mixer), ALLEGRO_AUDIO_DEPTH_INT16,
                                         al_get_mixer_channels(mixer));
    if (!voz) return false;
    if (!al_attach_mixer_to_voice(mixer, voz)) {
        al_destroy_voice(voz);
        return false;
    }
    al_set_default_voice(voz);
    return true;
}

void escreve(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
             const char* texto) {
    if (fonte) al_draw_text(fonte.get(), cor, onde.x, onde.y, alinhamento, texto);
}

void escreveNumero(const Fonte& fonte, ALLEGRO_COLOR cor, tabuleiro::Ponto onde, int alinhamento,
                   int numero) {
    if (fonte) al_draw_textf(fonte.get(), cor, onde.x, onde.y, alinhamento, "%d", numero);
}

int escalaDaTela() {
    ALLEGRO_DISPLAY* tela = al_get_current_display();
    const int escala = tela ? al_get_display_width(tela) / tabuleiro::LARGURA : 1;
    return escala < 1 ? 1 : escala;
}

void mostraQuadro() {
    ALLEGRO_DISPLAY* tela = al_get_current_display();
    ALLEGRO_BITMAP* quadro = al_get_target_bitmap();
    if (tela && quadro && quadro != al_get_backbuffer(tela)) {
        // Where the frame stays, a flip leaves the back buffer as the driver
        // pleases (the frame before last, or anything): the whole frame goes
        // over it before each flip.
        al_set_target_backbuffer(tela);
        const int escala = escalaDaTela();
        if (escala == 1) {
            al_draw_bitmap(quadro, 0, 0, 0);
        } else {
            constexpr float L = tabuleiro::LARGURA, A = tabuleiro::ALTURA;
            al_draw_scaled_bitmap(quadro, 0, 0, L, A, 0, 0, L * static_cast<float>(escala),
                                  A * static_cast<float>(escala), 0);
        }
        al_flip_display();
        al_set_target_bitmap(quadro);
    } else {
        al_flip_display();
    }
}

Imagem abreQuadro() {
    if (!al_get_current_display()) return nullptr;
    // Filtered, for a window larger than the board: one picture scaled up
    // smoothly, text and all, rather than blocks of pixels.
    const int flags = al_get_new_bitmap_flags();
    al_set_new_bitmap_flags(flags | ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
    Imagem quadro(al_create_bitmap(tabuleiro::LARGURA, tabuleiro::ALTURA));
    al_set_new_bitmap_flags(flags);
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

// The colours of a bitmap at the points looked at: every 8 px along 15 rows
// spread over the window. A row is locked alone, so only it is read back.
std::vector<ALLEGRO_COLOR> leLinhas(ALLEGRO_BITMAP* imagem) {
    constexpr int ENTRE_LINHAS = tabuleiro::ALTURA / 15, ENTRE_PONTOS = 8;
    std::vector<ALLEGRO_COLOR> cores;
    for (int y = ENTRE_LINHAS / 2; y < tabuleiro::ALTURA; y += ENTRE_LINHAS) {
        if (!al_lock_bitmap_region(imagem, 0, y, tabuleiro::LARGURA, 1, ALLEGRO_PIXEL_FORMAT_ANY,
                                   ALLEGRO_LOCK_READONLY))
            return {};
        for (int x = ENTRE_PONTOS / 2; x < tabuleiro::LARGURA; x += ENTRE_PONTOS)
            cores.push_back(al_get_pixel(imagem, x, y));
        al_unlock_bitmap(imagem);
    }
    return cores;
}

}  // namespace

void confereQuadro(Imagem& quadro) {
    ALLEGRO_DISPLAY* tela = al_get_current_display();
    if (!quadro || !tela) return;
    if (escalaDaTela() != 1) return;  // drawing stays on the frame
    // Allegro reads a bitmap from the framebuffer bound when it is locked:
    // the back buffer's own only while the back buffer is the target (with
    // the frame as the target, it would read the frame). So the back buffer
    // is read first, as the target, and the frame after it.
    al_set_target_backbuffer(tela);
    const std::vector<ALLEGRO_COLOR> fundo = leLinhas(al_get_backbuffer(tela));
    const std::vector<ALLEGRO_COLOR> figura = leLinhas(quadro.get());
    // Kept where the back buffer holds the picture at every point, and the
    // picture can tell: a black one would look the same in a buffer that was
    // swapped (the frame before it was black).
    bool mantido = !fundo.empty() && fundo.size() == figura.size();
    bool distingue = false;
    const ALLEGRO_COLOR preto = al_map_rgb(0, 0, 0);
    for (size_t i = 0; mantido && i < fundo.size(); ++i) {
        mantido = parecidas(fundo[i], figura[i]);
        distingue = distingue || !parecidas(figura[i], preto);
    }
    if (mantido && distingue) {
        quadro.reset();  // drawing stays on the back buffer
    } else {
        al_set_target_bitmap(quadro.get());
    }
}

void aguardaEvento(FilaEventos& fila) {
    if (fila) al_wait_for_event(fila.get(), nullptr);
}
