#include "Janela.h"

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Idioma.h"
#include "Plataforma.h"
#include "Recorde.h"

using namespace tabuleiro;

namespace {

// One line on stderr naming the data files that are not where the game looks.
void avisaArquivosFaltando() {
    std::string faltam;
    for (const char* arquivo : TODOS_OS_ARQUIVOS)
        if (!arquivoPresente(arquivo)) faltam += (faltam.empty() ? "" : " ") + std::string(arquivo);
    if (!faltam.empty())
        diz(idioma::formata(traduz("aviso: arquivos de dados ausentes: %s"), faltam));
}

// One line on stderr when no record could be kept, so a player is not left
// wondering why the record never grows. Not when the launcher, which could
// make no folder for the record, has said why already, and better (it tells
// the game through RECORDE_JA_AVISADO).
void avisaSeORecordeNaoFica() {
    if (std::getenv(RECORDE_JA_AVISADO)) return;
    const std::string motivo = recordeSemLugar();
    if (!motivo.empty())
        diz(idioma::formata(traduz("aviso: o recorde não será guardado: %s"), motivo));
}

bool falha(const std::string& linha) {
    diz(linha);
    return false;
}

}  // namespace

bool abreJanela(Janela& janela) {
    plataforma::antesDaBiblioteca();
    if (!al_init()) return falha(traduz("erro: não foi possível iniciar a biblioteca Allegro"));
    al_init_image_addon();
    al_init_font_addon();
    al_init_ttf_addon();
    // A font caches its glyphs in square pages sized for sixteen of its
    // largest glyph: 4096 x 4096 (64 MiB) for the countdown's 250 px digits,
    // about 170 px each. A page of 512 still holds several of them.
    //
    // Allegro's PulseAudio driver mixes QUADROS_DE_SOM frames at a time into
    // a server buffer of a size it fixes itself (50 ms), so the chunk does
    // not keep a starved sound thread from a gap; it delays each new sound.
    // Measured on a busy two-core machine beside stress-ng --cpu 2, from a
    // release on a pad to its tone heard (make bench, p50), and the
    // server's underruns a minute: 512 frames 38 ms, 7; 768, 42 ms, 6;
    // 1024, 46 ms, 5.5; 1536, 49 ms, 6.7; 2048, 60 ms, 4; 4096, 5.5. No
    // chunk had fewer gaps; 1024 is the largest well under 50 ms. With
    // stress-ng the only other load, 1024 gave no gap heard in 10 runs of
    // the menu's and the playback's sound checks and 3 of a whole game,
    // and 44 ms at p50 on a quiet machine. Set, not left to the library's
    // default, so another version cannot change it.
    if (ALLEGRO_CONFIG* configuracao = al_get_system_config()) {
        al_set_config_value(configuracao, "ttf", "max_page_size", "512");
        al_set_config_value(configuracao, "pulseaudio", "buffer_size",
                            std::to_string(QUADROS_DE_SOM).c_str());
    }
    const bool mouse = al_install_mouse();
    avisaArquivosFaltando();
    avisaSeORecordeNaoFica();

    // Without a display the mouse fails too: name the display first. A
    // window that says when it was uncovered lets a waiting screen sleep
    // instead of flipping again and again to keep its picture up.
    al_set_new_display_flags(al_get_new_display_flags() | ALLEGRO_GENERATE_EXPOSE_EVENTS);
    plataforma::vigiaATela();
    // On a high-density screen, the desktop's scale times the board.
    const int escala = plataforma::escala(LARGURA, ALTURA);
    janela.tela.reset(al_create_display(LARGURA * escala, ALTURA * escala));
    if (!janela.tela) {
        const std::string falta = plataforma::faltaParaAJanela();
        if (falta.empty()) return falha(traduz("erro: não foi possível abrir a janela 800x600"));
        return falha(
            idioma::formata(traduz("erro: não foi possível abrir a janela 800x600: %s"), falta));
    }
    if (!mouse) return falha(traduz("erro: não foi possível usar o mouse"));
    ALLEGRO_DISPLAY* tela = janela.tela.get();
    al_set_system_mouse_cursor(tela, ALLEGRO_SYSTEM_MOUSE_CURSOR_DEFAULT);
    janela.icone = carregaImagem(arquivo::ICONE);
    al_set_window_title(tela, TITULO);
    if (janela.icone) al_set_display_icon(tela, janela.icone.get());

    // Black, and nothing else, until the first picture is ready.
    al_set_target_backbuffer(tela);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_flip_display();
    return true;
}

// Without a sound device nothing is reserved (reserving then aborts the
// process).
void iniciaAudio() {
    if (al_is_audio_installed()) return;
    if (!al_install_audio()) {
        diz(traduz("aviso: sem dispositivo de som; o jogo segue mudo"));
        return;
    }
    if (!al_init_acodec_addon() || !al_reserve_samples(1)) {
        diz(traduz("aviso: o som não pôde ser preparado; o jogo segue mudo"));
        al_uninstall_audio();
        return;
    }
    plataforma::vigiaOSom(calaOSom, devolveOSom);
}
