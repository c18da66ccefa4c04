// The game's screens. The class holds no state: any instance serves.
//
// A screen that could not make an event queue could never be left, so it
// ends at once; inicio, novoJogo and regras then return true, each caller
// passes that on, and janela returns false: the program ends with status 1,
// every handle released on the way.
#ifndef CROMAVEL_INTERFACE_H
#define CROMAVEL_INTERFACE_H

class Interface {
public:
    // Main menu: runs until the player leaves (false), or until no event
    // queue could be made (true).
    bool inicio();
    // Starts the library, opens the window and runs the menu; false when the
    // library or the window could not be started (the menu never ran), or
    // when the menu ended for want of an event queue.
    bool janela();
    // One whole game, from the choice of pace to a way out: false on each
    // way back to the menu (the back button, the game over, all slots
    // used), true when it ended for want of an event queue.
    bool novoJogo();
    void desenhaNovoJogo(int acerto, int ponto_recorde);
    void desenhaInicio();
    // The rules, until the back button: false, or true when no event queue
    // could be made.
    bool regras();
};

#endif
