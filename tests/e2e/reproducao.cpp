// Plays back a given colour sequence with the game's own code, so the
// end-to-end rig can watch and hear it: Allegro is started as the game
// starts it (window, frame bitmap, sound), the board is drawn, and after a
// line on stdin the sequence is played with Fila::imprime at pace 0.8 s.
//
//   reproducao COR...      (colour numbers: 0 blue, 1 yellow, 2 green, 3 red)
//
// stdout: "pronto" once the board shows, then "fim <imprime's result>";
// after that a second line on stdin (or its end) closes the window.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Fila.h"
#include "Interface.h"
#include "Recursos.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: reproducao COR...\n");
        return 2;
    }
    Fila fila;
    for (int i = 1; i < argc; ++i) fila.insereElemento(std::atoi(argv[i]));

    if (!al_init() || !al_init_image_addon() || !al_init_font_addon() || !al_init_ttf_addon() ||
        !al_install_mouse()) {
        std::fprintf(stderr, "reproducao: Allegro did not start\n");
        return 1;
    }
    al_set_new_window_title("CROMAVEL");
    ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
    if (!tela) {
        std::fprintf(stderr, "reproducao: no display\n");
        return 1;
    }
    al_set_window_title(tela, "CROMAVEL");
    // As the game does (Interface::janela): where a flip loses the back
    // buffer, screens draw into a frame bitmap that each flip copies.
    ALLEGRO_BITMAP* quadro = nullptr;
    if (!quadroSobreviveAoFlip(tela)) quadro = al_create_bitmap(800, 600);
    if (quadro) al_set_target_bitmap(quadro);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    if (!al_install_audio() || !al_init_acodec_addon() || !al_reserve_samples(1))
        std::fprintf(stderr, "reproducao: no sound\n");

    Interface go;
    go.desenhaNovoJogo(0, 0);
    std::printf("pronto\n");
    std::fflush(stdout);

    std::string linha;
    std::getline(std::cin, linha);
    const bool resultado = fila.imprime(0, 0, 0.8f);
    std::printf("fim %d\n", resultado ? 1 : 0);
    std::fflush(stdout);
    // The window stays until the rig has taken its last look.
    std::getline(std::cin, linha);

    al_set_target_backbuffer(tela);
    if (quadro) al_destroy_bitmap(quadro);
    al_destroy_display(tela);
    return 0;
}
