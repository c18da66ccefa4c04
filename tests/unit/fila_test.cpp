// The sequence queue's bookkeeping (its playback is tested with the screens).
#include "Fila.h"

#include <gtest/gtest.h>

namespace {

struct Estado {
    int primeiro, ultimo;
    bool vazia, cheia;
};

void confere(const Fila& f, Estado e) {
    EXPECT_EQ(f.getPrimeiro(), e.primeiro);
    EXPECT_EQ(f.getUltimo(), e.ultimo);
    EXPECT_EQ(f.vazia(), e.vazia);
    EXPECT_EQ(f.cheia(), e.cheia);
}

TEST(Fila, CursoresAvancamSemNuncaVoltar) {
    Fila f;
    confere(f, {-1, -1, true, false});

    f.retiraElemento();  // before the first append: ignored
    confere(f, {-1, -1, true, false});

    f.insereElemento(3);
    confere(f, {0, 0, false, false});
    EXPECT_EQ(f.getElemento(0), 3);

    f.retiraElemento();  // the live part is now empty, yet the queue is not "empty"
    confere(f, {1, 0, false, false});
    f.retiraElemento();
    confere(f, {2, 0, false, false});

    f.insereElemento(7);  // stored unchanged, not yet live
    confere(f, {2, 1, false, false});
    EXPECT_EQ(f.getElemento(1), 7);
    f.insereElemento(1);
    confere(f, {2, 2, false, false});
    EXPECT_EQ(f.getElemento(2), 1);
}

TEST(Fila, UmaRetiradaDepoisDeCincoInsercoesDeixaOSlotAntigo) {
    Fila f;
    for (int cor : {2, 0, 1, 3, 2}) f.insereElemento(cor);
    f.retiraElemento();
    confere(f, {1, 4, false, false});
    EXPECT_EQ(f.getElemento(0), 2);
    EXPECT_EQ(f.getElemento(1), 0);
}

TEST(Fila, RodadasDeslizamAJanelaDeCores) {
    // Append each round, drop every fifth: r - r/5 colours stay live.
    Fila f;
    for (int rodada = 1; rodada <= 100; ++rodada) {
        f.insereElemento(rodada % 4);
        if (rodada % 5 == 0) f.retiraElemento();
        ASSERT_EQ(f.getUltimo(), rodada - 1);
        ASSERT_EQ(f.getPrimeiro(), rodada / 5);
        ASSERT_EQ(f.getUltimo() - f.getPrimeiro() + 1, rodada - rodada / 5);
        ASSERT_EQ(f.cheia(), rodada == 100);
    }
}

TEST(Fila, CheiaRecusaOCentesimoPrimeiro) {
    Fila f;
    for (int i = 0; i < 10; ++i) f.retiraElemento();
    for (int i = 0; i < Fila::CAPACIDADE; ++i) {
        f.insereElemento(i % 4);
        if (i % 3 == 0) f.retiraElemento();
    }
    EXPECT_TRUE(f.cheia());
    const int primeiro = f.getPrimeiro();
    f.insereElemento(2);
    EXPECT_EQ(f.getUltimo(), 99);
    EXPECT_EQ(f.getPrimeiro(), primeiro);
    EXPECT_EQ(f.getElemento(99), 99 % 4);
    f.retiraElemento();
    EXPECT_TRUE(f.cheia());
}

}  // namespace
