#include "Desenho.h"

#include "Idioma.h"

using namespace tabuleiro;

void desenhaFundo(const Imagem& fundo) {
    if (!fundo) al_clear_to_color(al_map_rgb(0, 0, 0));
    desenha(fundo, ORIGEM);
}

void pintaTabuleiro(int acerto, int ponto_recorde) {
    // Labels and numbers each have a font of their own.
    Fonte fonteRotulos = carregaFonte(arquivo::FONTE, TAMANHO_PLACAR);
    Fonte fonteNumeros = carregaFonte(arquivo::FONTE, TAMANHO_PLACAR);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    Imagem fundo = carregaImagem(arquivo::FUNDO_TABULEIRO);
    desenha(fundo, ORIGEM);
    Imagem botaoVoltar = carregaImagem(VOLTAR.imagem);
    desenha(VOLTAR, botaoVoltar);
    Imagem pads[NUMERO_DE_CORES];
    for (int cor : ORDEM_PADS) {
        pads[cor] = carregaImagem(PADS[cor].imagem);
        desenha(pads[cor], PADS[cor].desenho);
    }
    const ALLEGRO_COLOR branco = al_map_rgb(255, 255, 255);
    // TRANSLATORS: the board's labels of the score and the record, in
    // capitals, right-aligned over the score panel: keep them short.
    escreve(fonteRotulos, branco, ROTULO_PONTOS, ALLEGRO_ALIGN_RIGHT, traduz("PONTOS:"));
    escreveNumero(fonteNumeros, branco, VALOR_PONTOS, ALLEGRO_ALIGN_RIGHT, acerto);
    escreve(fonteRotulos, branco, ROTULO_RECORDE, ALLEGRO_ALIGN_RIGHT, traduz("RECORDE:"));
    escreveNumero(fonteNumeros, branco, VALOR_RECORDE, ALLEGRO_ALIGN_RIGHT, ponto_recorde);
}

void desenhaTabuleiro(int acerto, int ponto_recorde) {
    pintaTabuleiro(acerto, ponto_recorde);
    mostraQuadro();
}

void acendePad(int cor, const Imagem& claro, const Som& som, float tempo, Compasso& compasso,
               int acerto, int ponto_recorde) {
    const Pad& pad = PADS[cor];
    desenha(claro, pad.luz);
    mostraQuadro();
    toca(som, pad.ganho);
    // The plain board is drawn while the light is shown and only shown when
    // its time is up: its loads and drawing cost the software renderer
    // milliseconds the light would otherwise last longer.
    pintaTabuleiro(acerto, ponto_recorde);
    compasso.espera(tempo);
    mostraQuadro();
}
