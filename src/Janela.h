// Starting the library and opening the game's window, shared by the game
// (Interface::janela) and the helper that plays its sequences on a real
// display for the end-to-end tests (tests/e2e/reproducao.cpp).
#ifndef CROMAVEL_JANELA_H
#define CROMAVEL_JANELA_H

#include "Recursos.h"

// The open window and what lives as long as it; released icon first,
// window last.
struct Janela {
    Tela tela;
    Imagem icone;
};

// Starts Allegro with the add-ons the screens use and the mouse, names on
// stderr the data files that are missing and a record that cannot be kept,
// opens the titled window with its cursor and icon, shows it black, and
// leaves drawing aimed at its back buffer. The window tells a waiting screen
// when its picture must be shown again (expose events). Should the display
// go away later (the session ends), the process ends at once with status 1
// after one line on stderr. False, after one error line, when the library,
// the window or the mouse could not be had.
bool abreJanela(Janela& janela);

// Set by the launcher (dist/cromavel.in) when it has told the player that
// no record will be kept: the game then does not say it again.
inline constexpr const char* RECORDE_JA_AVISADO = "CROMAVEL_RECORDE_AVISADO";

// Frames of sound Allegro's PulseAudio driver mixes and hands the sound
// server at a time (src/Janela.cpp says why this many).
inline constexpr int QUADROS_DE_SOM = 1024;

// The sound device with the one sample instance every sound of the run
// shares; without it, a warning and the game runs silent. Should its sound
// server go away, the game runs silent until one answers again.
void iniciaAudio();

#endif
