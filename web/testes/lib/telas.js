// What the player sees: each screen as the layers of the game's own pictures
// (file, x, y) and the patches of the canvas that must match them. The
// page composes the references from the site's own files (sonda.js), so
// regenerated pictures need no change here.
'use strict';
const { TABULEIRO, PADS, ARQUIVOS } = require('./tabuleiro.js');

const B = TABULEIRO.botoes;
const camada = (imagem, onde) => [imagem, Math.trunc(onde[0]), Math.trunc(onde[1])];
const botao = (b) => camada(b.imagem, b.desenho);

const FUNDO = [[20, 20, 40, 40], [700, 20, 40, 40], [400, 80, 40, 40], [600, 300, 40, 40],
  [450, 480, 40, 40]];

const CAMADAS_TABULEIRO = [camada(ARQUIVOS.fundo_tabuleiro, [0, 0]), botao(B.voltar),
  ...TABULEIRO.ordem_pads.map((c) => camada(PADS[c].imagem, PADS[c].desenho))];
// Right of the pads, under the countdown digits' top: only the digits draw there.
const [CX, CY] = TABULEIRO.contagem.posicao;
const AREA_CONTAGEM = [Math.max(...PADS.map((p) => p.alvo.x1)) + 3, CY + 10, 60, 200];
const GO = TABULEIRO.gameover;
// Where the board shows whatever is drawn over it (a light, a digit, the
// game-over picture): left of the pads, and the back button.
const FORA_DOS_PADS = [[20, 300, 60, 60], [650, 555, 60, 25]];

const TELAS = {
  menu: { camadas: [camada(ARQUIVOS.fundo_menu, [0, 0]),
    ...['novo_jogo', 'regras', 'sair', 'reiniciar_recorde'].map((b) => botao(B[b]))],
  patches: FUNDO, sobreAsFiguras: true },
  regras: { camadas: [camada(ARQUIVOS.fundo_regras, [0, 0]), botao(B.voltar)],
    patches: FUNDO, sobreAsFiguras: true },
  dificuldade: { camadas: [camada(ARQUIVOS.fundo_menu, [0, 0]), ...TABULEIRO.dificuldades.map(botao)],
    patches: FUNDO, sobreAsFiguras: true },
  tabuleiro: { camadas: CAMADAS_TABULEIRO,
    patches: [...PADS.map((p) => p.sonda), AREA_CONTAGEM, ...FORA_DOS_PADS] },
  // Over the game-over picture only: its size comes from the file itself.
  gameover: { camadas: [...CAMADAS_TABULEIRO, camada(ARQUIVOS.gameover, GO)],
    patches: [], sobreAUltima: true, tol: 10 },
};

// Each pad's look unlit and lit: the light picture over the board at the
// pad's light position.
const LUZES = PADS.map((p) => ({
  cor: p.cor, sonda: p.sonda, acesa: [...CAMADAS_TABULEIRO, camada(ARQUIVOS.claro, p.luz)] }));

module.exports = { TELAS, LUZES, CAMADAS_TABULEIRO, FORA_DOS_PADS };
