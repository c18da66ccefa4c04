// What the screens draw alike: the game board with its score and record,
// and a pad lit over it. Apart from the screens, so the playback (Fila)
// draws the board without depending on them.
#ifndef CROMAVEL_DESENHO_H
#define CROMAVEL_DESENHO_H

#include "Recursos.h"

// A screen's background at the origin. Without one the screen starts from
// black, not from what the screen before it left.
void desenhaFundo(const Imagem& fundo);

// Clears to black and draws the whole board (background, back button, the
// four pads unlit, score and record at the top right). Loads what it draws
// and releases it before returning.
void pintaTabuleiro(int acerto, int ponto_recorde);
// The same, then shown.
void desenhaTabuleiro(int acerto, int ponto_recorde);

// Lights pad `cor` over the board as last shown, sounds it, draws the plain
// board with the score and record given meanwhile, and shows it `tempo`
// after the last deadline of `compasso`.
void acendePad(int cor, const Imagem& claro, const Som& som, float tempo, Compasso& compasso,
               int acerto, int ponto_recorde);

#endif
