#include "Fila.h"

#include "Desenho.h"

using namespace tabuleiro;

Fila::Fila() {
    setPrimeiro(-1);
    setUltimo(-1);
}

void Fila::insereElemento(int numero_cor) {
    if (cheia()) return;  // the row never wraps: a full queue takes nothing more
    if (vazia()) {
        setPrimeiro(0);
        setUltimo(0);
    } else {
        ++ultimo;
    }
    cores[ultimo] = numero_cor;
}

void Fila::retiraElemento() {
    if (!vazia()) ++primeiro;
}

void Fila::setUltimo(int y) { ultimo = y; }
void Fila::setPrimeiro(int x) { primeiro = x; }
int Fila::getUltimo() const { return ultimo; }
int Fila::getPrimeiro() const { return primeiro; }
int Fila::getElemento(int h) const { return cores[h]; }
bool Fila::cheia() const { return ultimo == CAPACIDADE - 1; }
bool Fila::vazia() const { return ultimo == -1; }

Rumo Fila::imprime(int acerto, int ponto_recorde, float tempo) const {
    Imagem claro = carregaImagem(arquivo::CLARO);
    Som sons[NUMERO_DE_CORES];
    for (int cor : ORDEM_SONS) sons[cor] = carregaSom(PADS[cor].som);
    // Our own queue: it sees only clicks made from now on.
    FilaEventos fila_eventos = novaFilaMouse();
    if (!fila_eventos) return Rumo::SEM_FILA;

    if (vazia()) return Rumo::SEGUE;
    // Each colour lit for the pace and dark for the pace, on the clock: the
    // lights come every two paces whatever the flips wait for. No flip
    // before a light: the board is already shown, and on a display that
    // waits for its refresh the flip would take a refresh off the light.
    Compasso compasso;
    for (int j = primeiro; j <= ultimo; ++j) {
        const int cor = cores[j];
        if (cor >= 0 && cor < NUMERO_DE_CORES) {
            acendePad(cor, claro, sons[cor], tempo, compasso, acerto, ponto_recorde);
            compasso.espera(tempo);
        }
        if (esvazia(fila_eventos, soVoltar).imediata()) return Rumo::MENU;
    }
    return Rumo::SEGUE;
}
