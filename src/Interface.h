// The game's screens. The class holds no state: any instance serves.
#ifndef CROMAVEL_INTERFACE_H
#define CROMAVEL_INTERFACE_H

class Interface {
public:
    // Main menu: runs until the player leaves.
    void inicio();
    // Starts the library, opens the window and runs the menu; false when the
    // library or the window could not be started (the menu never ran).
    bool janela();
    // One whole game; returns to the menu (always false) when it ends.
    bool novoJogo();
    void desenhaNovoJogo(int acerto, int ponto_recorde);
    void desenhaInicio();
    void regras();
};

#endif
