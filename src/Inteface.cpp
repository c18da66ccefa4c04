#include <allegro5/allegro_native_dialog.h>
#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <iterator>

#include "Desenho.h"
#include "Fila.h"
#include "Idioma.h"
#include "Interface.h"
#include "Janela.h"
#include "Recorde.h"
#include "Recursos.h"

using namespace tabuleiro;

namespace {

// What one game holds from its start to its end: the sequence, the score,
// the record and the pace, and everything its phases load (a game keeps it
// all until it ends). Made in the order a game starts: the record, then the
// light, the game-over picture and the difficulty screen's pictures.
struct Partida {
    Partida() {
        for (int nivel = 0; nivel < NUMERO_DE_NIVEIS; ++nivel)
            botoesDificuldade[nivel] = carregaImagem(DIFICULDADES[nivel].botao.imagem);
    }

    Fila sequencia;
    int acerto = 0;
    int ponto_recorde = carregaRecorde();
    // New records are stored off this thread, all of them before the game
    // returns.
    GravadorDeRecorde gravador;
    float tempo = 0.0f;
    Imagem claro = carregaImagem(arquivo::CLARO);
    Imagem imagemFimDeJogo = carregaImagem(arquivo::GAMEOVER);
    Imagem fundoDificuldade = carregaImagem(arquivo::FUNDO_MENU);
    Imagem botoesDificuldade[NUMERO_DE_NIVEIS];
    Imagem carregando;  // the loading picture, and its ball
    Imagem bola;
    Som contagem;  // the countdown's tick, and its font
    Fonte fonteContagem;
};

// The difficulty screen sets the pace. Every hit in a drain sets it, so the
// last one decides.
Rumo escolheRitmo(Partida& partida) {
    desenhaFundo(partida.fundoDificuldade);
    for (int nivel = 0; nivel < NUMERO_DE_NIVEIS; ++nivel)
        desenha(DIFICULDADES[nivel].botao, partida.botoesDificuldade[nivel]);
    mostraQuadro();
    FilaEventos fila_eventos = novaFilaDeEspera();
    const Decisao escolha = aguarda(fila_eventos, [](int x, int y) {
        const int nivel = nivelEm(x, y);
        return nivel == NENHUM ? Decisao::segue() : Decisao::paraAoEsvaziar(nivel);
    });
    if (escolha.passo == Decisao::SEM_FILA) return Rumo::SEM_FILA;
    partida.tempo = DIFICULDADES[escolha.valor].tempo;
    return Rumo::SEGUE;
}

// The loading bar: balls are never cleared, so they add up to a growing bar,
// a ball a step on the clock. Where a flip waits for the screen's refresh,
// longer than a step, the balls due by then are shown together at the next
// flip: the bar grows as smoothly as the screen can show and keeps its
// length in time, and its last ball is always shown.
void mostraCarregamento(Partida& partida) {
    partida.carregando = carregaImagem(arquivo::LOADING);
    desenhaFundo(partida.carregando);
    mostraQuadro();
    partida.bola = carregaImagem(arquivo::LOADING_BOLA);
    Compasso compasso;
    for (int x = BOLA_X_INICIAL + 1; x <= BOLA_X_FINAL; ++x) {
        desenha(partida.bola, {static_cast<float>(x), static_cast<float>(BOLA_Y)});
        if (x == BOLA_X_FINAL || compasso.aTempo(PASSO_BOLA)) mostraQuadro();
        compasso.espera(PASSO_BOLA);
    }
}

// The countdown over the board, each number with its tick, on the clock;
// then the plain board. Each number goes over a fresh board in one flip: a
// board shown bare between two numbers would flicker for a whole refresh.
void contaRegressiva(Partida& partida) {
    Compasso compasso;
    desenhaTabuleiro(partida.acerto, partida.ponto_recorde);
    compasso.espera(PAUSA_CONTAGEM);
    partida.contagem = carregaSom(arquivo::SOM_CONTAGEM);
    partida.fonteContagem = carregaFonte(arquivo::FONTE, TAMANHO_CONTAGEM);
    for (int contador = CONTAGEM_INICIAL; contador != 0; --contador) {
        pintaTabuleiro(partida.acerto, partida.ponto_recorde);
        escreveNumero(partida.fonteContagem, al_map_rgb(0, 255, 0), POSICAO_CONTAGEM,
                      ALLEGRO_ALIGN_CENTRE, contador);
        mostraQuadro();
        toca(partida.contagem, 1.0f);
        compasso.espera(INTERVALO_CONTAGEM);
    }
    desenhaTabuleiro(partida.acerto, partida.ponto_recorde);
}

// A colour drawn at random goes to the end of the sequence; every fifth
// round the oldest one leaves.
void sorteiaCor(Fila& sequencia, int rodada) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int numero_cor = std::rand() % NUMERO_DE_CORES;
    sequencia.insereElemento(numero_cor);
    if (rodada % RODADAS_POR_RETIRADA == 0) sequencia.retiraElemento();
}

// While the game waits for a press, the back button leaves (no pad) and a
// pad answers; either ends the wait at once.
Decisao padOuVoltar(int x, int y) {
    if (noVoltar(x, y)) return Decisao::paraJa();
    const int cor = padEm(x, y);
    return cor == NENHUM ? Decisao::segue() : Decisao::paraJa(cor);
}

// A wrong pad: the game-over picture over the board, with its sound, held.
void mostraFimDeJogo(const Partida& partida, const Som& somFimDeJogo) {
    Compasso compasso;
    desenha(partida.imagemFimDeJogo, GAMEOVER);
    mostraQuadro();
    toca(somFimDeJogo, 1.0f);
    compasso.espera(TEMPO_GAMEOVER);
}

// A right pad: a point, stored at once as the record when it beats it, and
// the board showing both.
void marcaPonto(Partida& partida) {
    ++partida.acerto;
    if (partida.acerto > partida.ponto_recorde) {
        partida.ponto_recorde = partida.acerto;
        partida.gravador.guarda(partida.ponto_recorde);
    }
    desenhaTabuleiro(partida.acerto, partida.ponto_recorde);
}

// The player's press for element `a` of the sequence: waited for, lit and
// sounded, then compared.
Rumo respondeElemento(Partida& partida, FilaEventos& fila_eventos, int a) {
    Som sons[NUMERO_DE_CORES];
    for (int cor : ORDEM_SONS) sons[cor] = carregaSom(PADS[cor].som);
    Som somFimDeJogo = carregaSom(arquivo::SOM_GAMEOVER);

    mostraQuadro();
    const Decisao decisao = aguarda(fila_eventos, padOuVoltar);
    if (decisao.passo == Decisao::SEM_FILA) return Rumo::SEM_FILA;
    const int valor = decisao.valor;
    if (valor == NENHUM) return Rumo::MENU;

    // Lit for the pace from the release taken, the flip's wait included.
    Compasso compasso;
    acendePad(valor, partida.claro, sons[valor], partida.tempo, compasso, partida.acerto,
              partida.ponto_recorde);
    // Releasing stops the tone: a wrong press's game-over tone needs the one
    // reserved sample instance.
    sons[valor].reset();
    // Clicks made while the pad was lit go with the queue; those made from
    // now on wait for the next read.
    fila_eventos.reset();
    fila_eventos = novaFilaDeEspera();
    if (!fila_eventos) return Rumo::SEM_FILA;

    if (partida.sequencia.getElemento(a) != valor) {
        mostraFimDeJogo(partida, somFimDeJogo);
        return Rumo::MENU;
    }
    marcaPonto(partida);
    return Rumo::SEGUE;
}

// One round: a colour more, the pause, the sequence played back, and a press
// for each of its colours.
Rumo jogaRodada(Partida& partida, FilaEventos& fila_eventos, int rodada) {
    Fila& sequencia = partida.sequencia;
    sorteiaCor(sequencia, rodada);
    al_rest(PAUSA_RODADA);
    Rumo rumo = sequencia.imprime(partida.acerto, partida.ponto_recorde, partida.tempo);
    for (int a = sequencia.getPrimeiro(); rumo == Rumo::SEGUE && a <= sequencia.getUltimo(); ++a)
        rumo = respondeElemento(partida, fila_eventos, a);
    return rumo;
}

// Rounds until a way out. From here every click waits in the game's queue
// until a wait or the drain after a round reads it.
Rumo jogaRodadas(Partida& partida) {
    FilaEventos fila_eventos = novaFilaDeEspera();
    if (!fila_eventos) return Rumo::SEM_FILA;
    for (int rodada = 1;; ++rodada) {
        mostraQuadro();
        // All slots used: the game ends as a completed one, record kept.
        if (partida.sequencia.cheia()) return Rumo::MENU;
        const Rumo rumo = jogaRodada(partida, fila_eventos, rodada);
        if (rumo != Rumo::SEGUE) return rumo;
        // Between rounds only the back button counts: releases on pads go.
        if (esvazia(fila_eventos, soVoltar).imediata()) return Rumo::MENU;
    }
}

}  // namespace

bool Interface::janela() {
    Janela janela;
    if (!abreJanela(janela)) return false;
    const bool semFila = inicio();
    return !semFila;
}

bool Interface::inicio() {
    // Screens draw over the last frame. Until the menu's picture has shown
    // whether a flip keeps the back buffer, drawing goes to a frame of our
    // own; where a flip does not keep it, the frame stays for the whole run.
    Imagem quadro = abreQuadro();
    iniciaAudio();
    Som fundoMusical = carregaSom(arquivo::MUSICA);
    ALLEGRO_SAMPLE_ID fundoMusical_id;
    bool tocando = tocaEmLaco(fundoMusical, &fundoMusical_id);
    desenhaInicio();
    confereQuadro(quadro);
    FilaEventos fila_eventos = novaFilaDeEspera();

    // New game and Rules: the called screen gets the window and the sound to
    // itself; clicks made meanwhile never reach the menu's fresh queue. A
    // screen that ended for want of an event queue ends the menu at once.
    auto visita = [&](auto tela) {
        if (tocando) para(&fundoMusical_id);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        fila_eventos.reset();
        if (tela()) return Decisao::semFila();
        desenhaInicio();
        tocando = tocaEmLaco(fundoMusical, &fundoMusical_id);
        fila_eventos = novaFilaDeEspera();
        // glibc keeps freed pictures' memory for its next requests, which
        // spares each board redraw the page faults of fresh memory; what the
        // screen and the menu's drawing left there goes back to the system.
        malloc_trim(0);
        return Decisao::segue();
    };

    // Leave still lets the releases queued behind it act.
    const Decisao fim = aguarda(fila_eventos, [&](int x, int y) {
        if (SAIR.alvo.contem(x, y)) {
            return Decisao::paraAoEsvaziar();
        } else if (NOVO_JOGO.alvo.contem(x, y)) {
            return visita([&] { return novoJogo(); });
        } else if (REGRAS.alvo.contem(x, y)) {
            return visita([&] { return regras(); });
        } else if (REINICIAR_RECORDE.alvo.contem(x, y)) {
            // TRANSLATORS: the box shown once the record is reset (its
            // title, heading and text), and the one shown when it could not be.
            if (zeraRecorde())
                al_show_native_message_box(
                    al_get_current_display(), traduz("Recorde Zerado"), traduz("Novo Recorde!"),
                    traduz("Atencao seu recorde foi zerado."), nullptr, ALLEGRO_MESSAGEBOX_WARN);
            else  // why not is on stderr
                al_show_native_message_box(al_get_current_display(), traduz("Recorde Mantido"),
                                           traduz("Recorde não zerado"),
                                           traduz("Não foi possível zerar o recorde."), nullptr,
                                           ALLEGRO_MESSAGEBOX_ERROR);
        }
        return Decisao::segue();
    });
    // Releasing the music also stops it.
    return fim.passo == Decisao::SEM_FILA;
}

void Interface::desenhaInicio() {
    const Botao* botoes[] = {&NOVO_JOGO, &REGRAS, &SAIR, &REINICIAR_RECORDE};
    Imagem fundo = carregaImagem(arquivo::FUNDO_MENU);
    desenhaFundo(fundo);
    Imagem imagens[std::size(botoes)];
    for (size_t i = 0; i < std::size(botoes); ++i) {
        imagens[i] = carregaImagem(botoes[i]->imagem);
        desenha(*botoes[i], imagens[i]);
    }
    mostraQuadro();
}

bool Interface::regras() {
    Imagem figura = carregaImagem(arquivo::FUNDO_REGRAS);
    Imagem botaoVoltar = carregaImagem(VOLTAR.imagem);
    desenhaFundo(figura);
    desenha(VOLTAR, botaoVoltar);
    mostraQuadro();
    FilaEventos fila_eventos = novaFilaDeEspera();
    const Decisao fim = aguarda(fila_eventos, [](int x, int y) {
        return noVoltar(x, y) ? Decisao::paraAoEsvaziar() : Decisao::segue();
    });
    return fim.passo == Decisao::SEM_FILA;
}

void Interface::desenhaNovoJogo(int acerto, int ponto_recorde) {
    desenhaTabuleiro(acerto, ponto_recorde);
}

bool Interface::novoJogo() {
    Partida partida;
    if (escolheRitmo(partida) == Rumo::SEM_FILA) return true;
    mostraCarregamento(partida);
    contaRegressiva(partida);
    return jogaRodadas(partida) == Rumo::SEM_FILA;
}
