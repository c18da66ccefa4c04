// The board's table as the native build wrote it (build/tabuleiro.json, made
// from src/Tabuleiro.h by tools/manifesto.cpp): every place, rectangle, pace
// and file of the game, so no journey types geometry again. The file is
// named by CROMAVEL_TABULEIRO, else looked for in build/ of this tree.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const RAIZ = path.resolve(__dirname, '..', '..', '..');
const CAMINHO = process.env.CROMAVEL_TABULEIRO || path.join(RAIZ, 'build', 'tabuleiro.json');

let TABULEIRO;
try {
  TABULEIRO = JSON.parse(fs.readFileSync(CAMINHO, 'utf8'));
} catch (e) {
  throw new Error(`no board table at ${CAMINHO} (${e.code || e.message}): build first ` +
                  '(make build), or name it in CROMAVEL_TABULEIRO');
}

const alvo = (r) => ({ x0: r[0], y0: r[1], x1: r[2], y1: r[3] });
const PADS = TABULEIRO.pads.map((p) => ({
  cor: p.cor, nome: p.nome, imagem: p.imagem, som: p.som,
  desenho: p.desenho, luz: p.luz, alvo: alvo(p.alvo),
  // A patch in the pad's left half, clear of the countdown's digits.
  sonda: [p.desenho[0] + 12, p.desenho[1] + 42, 40, 40],
}));
const B = TABULEIRO.botoes;
const BOTOES = Object.fromEntries(Object.entries(B).map(([k, b]) => [k, alvo(b.alvo)]));
const DIFICULDADES = TABULEIRO.dificuldades.map((d) => ({ ...alvo(d.alvo), tempo: d.tempo }));

/** A point well inside an inclusive rectangle. */
const centro = (r) => [Math.floor((r.x0 + r.x1) / 2), Math.floor((r.y0 + r.y1) / 2)];

module.exports = {
  TABULEIRO, CAMINHO, RAIZ, PADS, BOTOES, DIFICULDADES, centro,
  LARGURA: TABULEIRO.janela.largura, ALTURA: TABULEIRO.janela.altura,
  ARQUIVOS: TABULEIRO.arquivos,
};
