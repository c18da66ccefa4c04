// The colour sequence of one game: a forward-only row of 100 slots.
#ifndef CROMAVEL_FILA_H
#define CROMAVEL_FILA_H

#include "Recursos.h"

class Fila {
public:
    static constexpr int CAPACIDADE = 100;

    Fila();
    // Appends at the end; refused, changing nothing, once all slots were used.
    void insereElemento(int numero_cor);
    // Drops the oldest live element (ignored before the first append).
    void retiraElemento();
    void setUltimo(int y);
    void setPrimeiro(int x);
    int getUltimo() const;
    int getPrimeiro() const;
    int getElemento(int h) const;
    bool cheia() const;
    bool vazia() const;
    // Lights and sounds each live colour on the board. MENU when the player
    // released the back button meanwhile (the colour then lit is finished
    // first), SEM_FILA when it could not watch for that (no event queue).
    Rumo imprime(int acerto, int ponto_recorde, float tempo) const;

private:
    int cores[CAPACIDADE];
    int primeiro;
    int ultimo;
};

#endif
