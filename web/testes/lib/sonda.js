// The probe the journeys put into the page (after the first click: an
// evaluation counts as a gesture). It composes each screen's reference from
// the site's own pictures, compares the canvas with it, and watches which
// pads are lit at every animation frame, so a flash of a fast pace is never
// missed between two screenshots.
'use strict';

/* global window, document, Image, ImageData, requestAnimationFrame, performance */
function instala({ telas, luzes, foraDosPads, idioma, traduzidas, largura, altura }) {
  if (window.__sonda) return;
  const carrega = (src) => new Promise((ok, falha) => {
    const i = new Image();
    i.onload = () => ok(i);
    i.onerror = () => falha(new Error(`picture ${src} did not load`));
    i.src = src;
  });
  // The player's language's picture where there is one, as the game takes it.
  const figura = async (arquivo) => {
    const k = arquivo.lastIndexOf('/');
    const traduzida = `${arquivo.slice(0, k)}/${idioma}/${arquivo.slice(k + 1)}`;
    return carrega(idioma && traduzidas.includes(traduzida) ? traduzida : arquivo);
  };
  const quadro = () => {
    const c = document.createElement('canvas');
    c.width = largura; c.height = altura;
    return c.getContext('2d', { willReadFrequently: true });
  };
  const compoe = async (camadas) => {
    const g = quadro();
    const figs = [];
    for (const [arquivo, x, y] of camadas) {
      const f = await figura(arquivo);
      g.drawImage(f, x, y);
      figs.push([f, x, y]);
    }
    return { dados: g.getImageData(0, 0, largura, altura).data, figs };
  };
  const copia = quadro();
  const tela = () => {
    const c = document.querySelector('canvas');
    copia.drawImage(c, 0, 0, largura, altura);
    return copia.getImageData(0, 0, largura, altura).data;
  };
  const brilho = (d, [x, y, w, h]) => {
    let s = 0; let n = 0;
    for (let j = y; j < y + h; j += 2) {
      for (let i = x; i < x + w; i += 2) {
        const k = 4 * (j * largura + i);
        s += d[k] + d[k + 1] + d[k + 2]; n += 3;
      }
    }
    return s / n;
  };
  const diferenca = (a, b, [x, y, w, h]) => {
    let s = 0; let n = 0;
    for (let j = y; j < y + h; j += 2) {
      for (let i = x; i < x + w; i += 2) {
        const k = 4 * (j * largura + i);
        s += Math.abs(a[k] - b[k]) + Math.abs(a[k + 1] - b[k + 1]) + Math.abs(a[k + 2] - b[k + 2]);
        n += 3;
      }
    }
    return s / n;
  };
  const refs = {};
  // A canvas with fewer pixels than the board (shown small, at one device
  // pixel per CSS pixel) loses detail: the reference goes through the same
  // sizes before it is compared.
  const escalados = {};
  const comoNaTela = (nome, dados) => {
    const c = document.querySelector('canvas');
    if (c.width >= largura) return dados;
    const chave = `${nome} ${c.width}x${c.height}`;
    if (!escalados[chave]) {
      const inteira = quadro(); inteira.putImageData(new ImageData(new Uint8ClampedArray(dados), largura, altura), 0, 0);
      const pequena = document.createElement('canvas'); pequena.width = c.width; pequena.height = c.height;
      pequena.getContext('2d').drawImage(inteira.canvas, 0, 0, c.width, c.height);
      const volta = quadro(); volta.drawImage(pequena, 0, 0, largura, altura);
      escalados[chave] = volta.getImageData(0, 0, largura, altura).data;
    }
    return escalados[chave];
  };
  const preparo = (async () => {
    for (const [nome, t] of Object.entries(telas)) {
      const { dados, figs } = await compoe(t.camadas);
      const patches = [...t.patches];
      const sobre = t.sobreAUltima ? figs.slice(-1) : t.sobreAsFiguras ? figs.slice(1) : [];
      for (const [f, x, y] of sobre) {
        if (t.sobreAUltima) {
          for (let i = 1; i < 5; i++) for (let j = 1; j < 4; j++) patches.push([x + Math.floor(f.width * i / 5), y + Math.floor(f.height * j / 4), 24, 24]);
        } else {
          patches.push([x + Math.floor(f.width / 4), y + Math.floor(f.height / 4), Math.max(4, Math.floor(f.width / 2)), Math.max(4, Math.floor(f.height / 2))]);
        }
      }
      refs[nome] = { dados, patches, tol: t.tol || 8 };
    }
    const apagado = (await compoe(telas.tabuleiro.camadas)).dados;
    for (const l of luzes) {
      const acesa = (await compoe(l.acesa)).dados;
      const [off, on] = [brilho(apagado, l.sonda), brilho(acesa, l.sonda)];
      if (on - off < 6) throw new Error(`the light over pad ${l.cor} hardly shows (${off} -> ${on})`);
      l.limiar = (off + on) / 2;
    }
  })();
  const acesas = (d) => luzes.filter((l) => brilho(d, l.sonda) > l.limiar).map((l) => l.cor);
  const s = {
    historico: [],
    preparo,
    // The worst patch's difference from screen `nome`, and its tolerance.
    difere(nome) {
      const r = refs[nome]; const d = tela();
      const ref = comoNaTela(nome, r.dados);
      return { pior: Math.max(...r.patches.map((p) => diferenca(d, ref, p))), tol: r.tol };
    },
    luzes: () => acesas(tela()),
    // The probe's own reading costs CPU every frame: off while the page's
    // idling is measured.
    para() { parado = true; },
    segue() { if (parado) { parado = false; requestAnimationFrame(olha); } },
  };
  let parado = false;
  // Every frame: the lit pads (null when the board is not on screen), kept
  // when they change.
  let antes = '';
  const olha = () => {
    if (refs.tabuleiro && luzes.every((l) => l.limiar !== undefined)) {
      const d = tela();
      const noTabuleiro = foraDosPads.every((p) => diferenca(d, refs.tabuleiro.dados, p) <= refs.tabuleiro.tol);
      const agora = noTabuleiro ? acesas(d) : null;
      const chave = JSON.stringify(agora);
      if (chave !== antes) { s.historico.push({ t: performance.now(), luz: agora }); antes = chave; }
    }
    if (!parado) requestAnimationFrame(olha);
  };
  requestAnimationFrame(olha);
  window.__sonda = s;
}

module.exports = { instala };
