#include <allegro5/allegro_native_dialog.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>

#include "Desenho.h"
#include "Fila.h"
#include "Interface.h"
#include "Janela.h"
#include "Recorde.h"
#include "Recursos.h"

using namespace tabuleiro;

bool Interface::janela() {
    Janela janela;
    if (!abreJanela(janela)) return false;
    inicio();
    return true;
}

void Interface::inicio() {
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
    int quit = 0;

    // New game and Rules: the called screen gets the window and the sound to
    // itself; clicks made meanwhile never reach the menu's fresh queue.
    auto visita = [&](auto tela) {
        if (tocando) al_stop_sample(&fundoMusical_id);
        al_clear_to_color(al_map_rgb(0, 0, 0));
        fila_eventos.reset();
        tela();
        desenhaInicio();
        tocando = tocaEmLaco(fundoMusical, &fundoMusical_id);
        fila_eventos = novaFilaDeEspera();
        // glibc keeps freed pictures' memory for its next requests, which
        // spares each board redraw the page faults of fresh memory; what the
        // screen and the menu's drawing left there goes back to the system.
        malloc_trim(0);
    };

    aguarda(fila_eventos, quit, [&](int x, int y) {
        if (SAIR.alvo.contem(x, y)) {
            quit = 1;
        } else if (NOVO_JOGO.alvo.contem(x, y)) {
            visita([&] { novoJogo(); });
        } else if (REGRAS.alvo.contem(x, y)) {
            visita([&] { regras(); });
        } else if (REINICIAR_RECORDE.alvo.contem(x, y)) {
            zeraRecorde();
            al_show_native_message_box(al_get_current_display(), "Recorde Zerado", "Novo Recorde!",
                                       "Atencao seu recorde foi zerado.", nullptr,
                                       ALLEGRO_MESSAGEBOX_WARN);
        }
        return false;
    });
    // Releasing the music also stops it.
}

void Interface::desenhaInicio() {
    const Botao* botoes[] = {&NOVO_JOGO, &REGRAS, &SAIR, &REINICIAR_RECORDE};
    Imagem fundo = carregaImagem(arquivo::FUNDO_MENU);
    desenha(fundo, ORIGEM);
    Imagem imagens[std::size(botoes)];
    for (size_t i = 0; i < std::size(botoes); ++i) {
        imagens[i] = carregaImagem(botoes[i]->imagem);
        desenha(*botoes[i], imagens[i]);
    }
    mostraQuadro();
}

void Interface::regras() {
    Imagem regras = carregaImagem(arquivo::FUNDO_REGRAS);
    Imagem botaoVoltar = carregaImagem(VOLTAR.imagem);
    desenha(regras, ORIGEM);
    desenha(VOLTAR, botaoVoltar);
    mostraQuadro();
    FilaEventos fila_eventos = novaFilaDeEspera();
    int quit = 0;
    aguarda(fila_eventos, quit, [&](int x, int y) {
        if (noVoltar(x, y)) quit = 1;
        return false;
    });
}

void Interface::desenhaNovoJogo(int acerto, int ponto_recorde) {
    desenhaTabuleiro(acerto, ponto_recorde);
}

bool Interface::novoJogo() {
    Fila sequencia;
    int acerto = 0;
    int ponto_recorde = carregaRecorde();
    float tempo = 0.0f;
    int rodada = 0;

    Imagem claro = carregaImagem(arquivo::CLARO);
    Imagem img_gameover = carregaImagem(arquivo::GAMEOVER);
    Imagem fundoDificuldade = carregaImagem(arquivo::FUNDO_MENU);
    Imagem botoesDificuldade[NUMERO_DE_NIVEIS];
    for (int i = 0; i < NUMERO_DE_NIVEIS; ++i)
        botoesDificuldade[i] = carregaImagem(DIFICULDADES[i].botao.imagem);

    // Difficulty: every hit in a drain sets the pace, so the last one decides.
    desenha(fundoDificuldade, ORIGEM);
    for (int i = 0; i < NUMERO_DE_NIVEIS; ++i) desenha(DIFICULDADES[i].botao, botoesDificuldade[i]);
    mostraQuadro();
    FilaEventos fila_eventos = novaFilaDeEspera();
    int voltar = 0;
    aguarda(fila_eventos, voltar, [&](int x, int y) {
        const int nivel = nivelEm(x, y);
        if (nivel != NENHUM) {
            tempo = DIFICULDADES[nivel].tempo;
            voltar = 1;
        }
        return false;
    });
    fila_eventos.reset();

    // Loading: balls are never cleared, so they add up to a growing bar.
    Imagem loading = carregaImagem(arquivo::LOADING);
    desenha(loading, ORIGEM);
    mostraQuadro();
    Imagem loading_ball = carregaImagem(arquivo::LOADING_BOLA);
    for (int x = BOLA_X_INICIAL + 1; x <= BOLA_X_FINAL; ++x) {
        mostraQuadro();
        desenha(loading_ball, {static_cast<float>(x), static_cast<float>(BOLA_Y)});
        mostraQuadro();
        al_rest(PASSO_BOLA);
    }

    // Countdown over the board.
    desenhaTabuleiro(acerto, ponto_recorde);
    al_rest(PAUSA_CONTAGEM);
    Som contagem = carregaSom(arquivo::SOM_CONTAGEM);
    Fonte fonte_contagem = carregaFonte(arquivo::FONTE, TAMANHO_CONTAGEM);
    for (int contador = CONTAGEM_INICIAL; contador != 0;) {
        mostraQuadro();
        desenhaTabuleiro(acerto, ponto_recorde);
        escreveNumero(fonte_contagem, al_map_rgb(0, 255, 0), POSICAO_CONTAGEM, ALLEGRO_ALIGN_CENTRE,
                      contador);
        mostraQuadro();
        toca(contagem, 1.0f);
        --contador;
        al_rest(INTERVALO_CONTAGEM);
    }
    desenhaTabuleiro(acerto, ponto_recorde);

    // From here every click waits in the game's queue until a wait or the
    // drain after a round reads it.
    fila_eventos = novaFilaDeEspera();
    for (;;) {
        mostraQuadro();
        ++rodada;
        // All slots used: the game ends as a completed one, record kept.
        if (sequencia.cheia()) return false;
        srand(time(NULL));
        const int numero_cor = rand() % NUMERO_DE_CORES;
        sequencia.insereElemento(numero_cor);
        if (rodada % RODADAS_POR_RETIRADA == 0) sequencia.retiraElemento();
        al_rest(PAUSA_RODADA);
        if (!sequencia.imprime(acerto, ponto_recorde, tempo)) return false;

        for (int a = sequencia.getPrimeiro(); a <= sequencia.getUltimo(); ++a) {
            Som sons[NUMERO_DE_CORES];
            for (int cor : ORDEM_SONS) sons[cor] = carregaSom(PADS[cor].som);
            Som sound_gameover = carregaSom(arquivo::SOM_GAMEOVER);

            // Wait for a release on the back button or on a pad.
            mostraQuadro();
            int opcao = 0;
            int valor = -1;
            aguarda(fila_eventos, opcao, [&](int x, int y) {
                if (noVoltar(x, y)) return true;
                valor = padEm(x, y);
                if (valor == NENHUM) return false;
                opcao = 1;
                return true;
            });
            if (opcao == 0) return false;

            acendePad(valor, claro, sons[valor], tempo, acerto, ponto_recorde);
            // Releasing stops the tone: a wrong press's game-over tone needs the one reserved
            // sample instance.
            sons[valor].reset();
            // Clicks made while the pad was lit are dropped with the queue.
            fila_eventos.reset();
            fila_eventos = novaFilaDeEspera();

            if (sequencia.getElemento(a) != valor) {
                desenha(img_gameover, GAMEOVER);
                mostraQuadro();
                toca(sound_gameover, 1.0f);
                al_rest(TEMPO_GAMEOVER);
                return false;
            }
            ++acerto;
            if (acerto > ponto_recorde) {
                ponto_recorde = acerto;
                salvaRecorde(ponto_recorde);
            }
            desenhaTabuleiro(acerto, ponto_recorde);
        }

        if (esvazia(fila_eventos, noVoltar)) return false;
    }
}
