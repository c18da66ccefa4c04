// A player at the browser: starts the page the way a person does (a first
// click before anything is asked of the page), tells the screens apart,
// reads the lit pads from the canvas and plays rounds back.
'use strict';
const assert = require('node:assert/strict');
const { espera } = require('./navegadores.js');
const { instala } = require('./sonda.js');
const { TELAS, LUZES, FORA_DOS_PADS } = require('./telas.js');
const { TABULEIRO, PADS, BOTOES, DIFICULDADES, ARQUIVOS, LARGURA, ALTURA, centro } = require('./tabuleiro.js');

// A sound file by its role, whatever compressed twin the site sends.
const raiz = (arquivo) => arquivo.replace(/^.*\//, '').replace(/\.[^.]*$/, '');

// The record file as IDBFS keeps it in IndexedDB (database named after the
// mount point, store FILE_DATA, keyed by the file's path): its text, or null.
function leRecordeNaPagina(arquivo) {
  const pasta = `/${arquivo.slice(0, arquivo.indexOf('/'))}`;
  return new Promise((ok) => {
    const q = indexedDB.open(pasta);
    q.onupgradeneeded = () => { q.transaction.abort(); ok(null); };
    q.onerror = () => ok(null);
    q.onsuccess = () => {
      const db = q.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); ok(null); return; }
      const g = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(`/${arquivo}`);
      g.onsuccess = () => {
        db.close();
        ok(g.result && g.result.contents ? new TextDecoder().decode(g.result.contents) : null);
      };
      g.onerror = () => { db.close(); ok(null); };
    };
  });
}

class Jogador {
  constructor(n, site, idioma = '') {
    Object.assign(this, { n, url: site.url, traduzidas: site.traduzidas, idioma });
  }

  /** Opens the page, waits for the menu, clicks once where nothing is (or
   * taps) and waits for the sound; then puts the probe in. */
  async comeca({ toque = false, recarga = false } = {}) {
    const desde = this.n.linhas.length;
    await (recarga ? this.n.recarrega() : this.n.vai(this.url));
    await this.n.esperaLinha('cromavel: pronto', 30000, desde);
    if (toque) {
      await this.n.pagina.touchscreen.tap(this.n.tamanho.width / 2, this.n.tamanho.height / 2);
    } else {
      await this.n.cliqueNoMeio();
    }
    await this.n.esperaLinha('cromavel: som ligado', 15000, desde);
    await this.poeSonda();
  }

  async poeSonda() {
    await this.n.avalia(instala, { telas: TELAS, luzes: LUZES, foraDosPads: FORA_DOS_PADS, idioma: this.idioma, traduzidas: this.traduzidas, largura: LARGURA, altura: ALTURA });
    await this.n.avalia(() => window.__sonda.preparo);
  }

  difere(nome) { return this.n.avalia((t) => window.__sonda.difere(t), nome); }

  /** Waits until the canvas shows screen `nome`. */
  async tela(nome, prazo = 30000) {
    let ultimo;
    try {
      await espera(async () => { ultimo = await this.difere(nome); return ultimo.pior <= ultimo.tol; }, prazo, nome, 100);
    } catch (e) {
      throw new Error(`${e.message} in ${this.n.nome}: worst patch differs by ${ultimo && ultimo.pior.toFixed(1)}`);
    }
  }

  clica([x, y]) { return this.n.clica(x, y); }

  toca([x, y]) { return this.n.toca(x, y); }

  eventos(desde = 0) { return this.n.avalia((k) => window.cromavel.eventos.filter((e) => e.t >= k), desde); }

  agora() { return this.n.avalia(() => performance.now()); }

  nivel() { return this.n.avalia(() => window.cromavel.nivel()); }

  /** Waits until the output carries a signal (through the page's analyser). */
  ouve(oque, prazo = 10000) {
    return espera(async () => (await this.nivel()) > 0.005, prazo, `${oque} heard through WebAudio in ${this.n.nome}`);
  }

  recorde() { return this.n.avalia(leRecordeNaPagina, ARQUIVOS.recorde); }

  // The probe's record of lit pads since index `desde`.
  historico(desde = 0) { return this.n.avalia((k) => window.__sonda.historico.slice(k), desde); }

  marca() { return this.n.avalia(() => window.__sonda.historico.length); }

  /** From New game to the plain board after the countdown, at `ritmo`
   * (0 easy, 1 medium, 2 hard). */
  async partida(ritmo) {
    await this.clica(centro(BOTOES.novo_jogo));
    await this.tela('dificuldade');
    const desde = await this.marca();
    await this.clica(centro(DIFICULDADES[ritmo]));
    // The loading bar and the countdown take about 11 s.
    await this.tela('tabuleiro', 40000);
    return desde;
  }

  /** The pads the playback lights from history index `desde`, once `n`
   * flashes have shown and the last has gone out. */
  async reproducao(desde, n, prazo = 30000) {
    return espera(async () => {
      const h = await this.historico(desde);
      const f = flashes(h);
      if (f.length > n) throw new Error(`the playback lit ${f.length} pads, ${n} awaited: ${f}`);
      return f.length === n && apagado(h) ? f : undefined;
    }, prazo, `${n} pads lit by the playback in ${this.n.nome}`, 40);
  }

  /** Presses pad `cor` and waits until its light has come and gone. */
  async aperta(cor) {
    const desde = await this.marca();
    await this.clica(centro(PADS[cor].alvo));
    await espera(async () => {
      const f = flashes(await this.historico(desde));
      if (f.length && f[0] !== cor) throw new Error(`pad ${cor} pressed, pad ${f[0]} lit`);
      return f.length === 1 && apagado(await this.historico(desde)) ? true : undefined;
    }, 10000, `the light of the pressed pad ${PADS[cor].nome} in ${this.n.nome}`, 30);
  }
}

/** Lit-pad history -> the pads of its flashes, in order (a flash is a
 * single lit pad after a dark frame or after another pad). */
function flashes(h) {
  const out = []; let antes = '';
  for (const { luz } of h) {
    if (luz === null) { antes = ''; continue; }
    const k = luz.join(',');
    if (luz.length > 1) throw new Error(`pads ${k} lit at once`);
    if (luz.length === 1 && k !== antes) out.push(luz[0]);
    antes = k;
  }
  return out;
}

// The board on screen with no pad lit, at the end of history `h`.
const apagado = (h) => h.length > 0 && h[h.length - 1].luz !== null && h[h.length - 1].luz.length === 0;

module.exports = { Jogador, flashes, raiz, TABULEIRO, PADS, BOTOES, DIFICULDADES, ARQUIVOS, centro, assert };
