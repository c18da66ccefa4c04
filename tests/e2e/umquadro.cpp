// The least Allegro program that shows a picture: a window titled as the
// game's, a picture drawn straight into its back buffer and one flip. Then,
// for each line on stdin, one more flip with nothing drawn, counted on
// stdout once made. The end-to-end
// tests run it under the stand-in GL drivers (buffer_gl.cpp): the picture
// must show, so a stand-in is fair to a program that draws before each flip;
// the flips that draw nothing show what the stand-in left in the back buffer.
//
// The picture: dark blue, with a yellow block at (200, 150)-(600, 450).
#include <allegro5/allegro.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "Tabuleiro.h"

int main() {
    if (!al_init()) {
        std::fprintf(stderr, "umquadro: Allegro did not start\n");
        return 1;
    }
    ALLEGRO_DISPLAY* tela = al_create_display(tabuleiro::LARGURA, tabuleiro::ALTURA);
    if (!tela) {
        std::fprintf(stderr, "umquadro: no display\n");
        return 1;
    }
    al_set_window_title(tela, tabuleiro::TITULO);
    al_clear_to_color(al_map_rgb(0, 0, 128));
    al_set_clipping_rectangle(200, 150, 400, 300);
    al_clear_to_color(al_map_rgb(255, 255, 0));
    al_reset_clipping_rectangle();
    al_flip_display();

    std::string linha;
    for (int flips = 1; std::getline(std::cin, linha); ++flips) {
        al_flip_display();
        std::printf("%d\n", flips);
        std::fflush(stdout);
    }
    al_destroy_display(tela);
    return 0;
}
