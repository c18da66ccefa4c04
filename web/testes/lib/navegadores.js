// One small driver per browser, with the same few verbs, so that every
// journey is written once: Debian's chromium through playwright-core (CDP)
// and Debian's firefox-esr through puppeteer-core (WebDriver BiDi).
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { LARGURA, ALTURA } = require('./tabuleiro.js');

const TELA = { width: LARGURA, height: ALTURA };

// Waits until teste() gives something other than undefined or false, every
// `passo` ms, at most `prazo` ms; then fails saying what was awaited.
async function espera(teste, prazo, oque, passo = 50) {
  const fim = Date.now() + prazo;
  for (;;) {
    const v = await teste();
    if (v !== undefined && v !== false) return v;
    if (Date.now() > fim) throw new Error(`timed out after ${prazo / 1000} s waiting for ${oque}`);
    await new Promise((ok) => setTimeout(ok, passo));
  }
}

class Navegador {
  constructor(nome, pagina, fecha, semRede, tamanho) {
    Object.assign(this, { nome, pagina, fechaTudo: fecha, semRedeNo: semRede, tamanho });
    this.linhas = []; // every console line: {tipo, texto}
    this.erros = []; // console errors and uncaught exceptions
    this.observa(pagina);
  }

  observa(p) {
    p.on('console', (m) => {
      const tipo = m.type(); const texto = m.text();
      this.linhas.push({ tipo, texto });
      const onde = m.location() && m.location().url;
      if (tipo === 'error') this.erros.push(`console.error: ${texto}${onde ? ` (${onde})` : ''}`);
    });
    p.on('pageerror', (e) => this.erros.push(`uncaught: ${e.message || e}`));
  }

  vai(url) { return this.pagina.goto(url, { waitUntil: 'load' }); }

  recarrega() { return this.pagina.reload({ waitUntil: 'load' }); }

  avalia(fn, arg) { return this.pagina.evaluate(fn, arg); }

  /** Waits for the console line `texto` at or after line number `desde`;
   * gives its number. Reads only what the page printed: no evaluation. */
  esperaLinha(texto, prazo = 30000, desde = 0) {
    return espera(() => {
      const i = this.linhas.findIndex((l, k) => k >= desde && l.texto === texto);
      return i >= 0 ? i : undefined;
    }, prazo, `the console line "${texto}" in ${this.nome}`);
  }

  /** Where the canvas is on the page, in CSS pixels. */
  caixa() {
    return this.avalia(() => {
      const r = document.querySelector('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
  }

  /** A page point over board pixel (x, y): a whole CSS pixel inside it
   * where there is one (WebDriver BiDi rounds pointer positions), else its
   * middle. */
  async ponto(x, y) {
    const r = await this.caixa();
    const dentro = (inicio, tamanho, v, total) => {
      const a = inicio + v * tamanho / total; const b = inicio + (v + 1) * tamanho / total;
      const inteiro = Math.ceil(a + 1e-6);
      return inteiro < b - 1e-6 ? inteiro : (a + b) / 2;
    };
    return [dentro(r.left, r.width, x, LARGURA), dentro(r.top, r.height, y, ALTURA)];
  }

  async clica(x, y) {
    const [px, py] = await this.ponto(x, y);
    await this.pagina.mouse.click(px, py);
  }

  async toca(x, y) {
    const [px, py] = await this.ponto(x, y);
    await this.pagina.touchscreen.tap(px, py);
  }

  /** A click in the middle of the window, without asking the page where
   * anything is: before the first gesture nothing may be evaluated. */
  cliqueNoMeio() {
    return this.pagina.mouse.click(this.tamanho.width / 2, this.tamanho.height / 2);
  }

  semRede(sim) { return this.semRedeNo(sim); }

  captura(arquivo) { return this.pagina.screenshot({ path: arquivo }); }

  fecha() { return this.fechaTudo(); }
}

const temporaria = (nome) => fs.mkdtempSync(path.join(os.tmpdir(), `cromavel-${nome}-`));

/**
 * Opens a browser on an empty page. op: perfil (a folder that keeps the
 * profile, IndexedDB included, across launches), idioma (the browser's
 * language, as 'pt-BR'), tamanho ({width, height} of the window),
 * telefone (a touch phone: chromium only), somLivre (the flag that lifts
 * the autoplay rule, for journeys that are not about it).
 */
async function abre(nome, op = {}) {
  const tamanho = op.tamanho || TELA;
  const idioma = op.idioma || 'pt-BR';
  if (nome === 'chromium') {
    const { chromium } = require('playwright-core');
    const args = ['--no-sandbox', ...(op.somLivre ? ['--autoplay-policy=no-user-gesture-required'] : [])];
    const contexto = {
      locale: idioma, viewport: tamanho,
      ...(op.telefone ? { hasTouch: true, isMobile: true, deviceScaleFactor: 3 } : {}),
    };
    const lanca = { executablePath: '/usr/bin/chromium', headless: true, args };
    let ctx; let navegador = null;
    if (op.perfil) {
      ctx = await chromium.launchPersistentContext(op.perfil, { ...lanca, ...contexto });
    } else {
      navegador = await chromium.launch(lanca);
      ctx = await navegador.newContext(contexto);
    }
    const pagina = ctx.pages()[0] || await ctx.newPage();
    const n = new Navegador(nome, pagina, async () => { await ctx.close(); if (navegador) await navegador.close(); },
      (sim) => ctx.setOffline(sim), tamanho);
    n.contexto = ctx;
    return n;
  }
  if (nome === 'firefox') {
    if (op.telefone) throw new Error('firefox cannot be a phone over BiDi');
    const puppeteer = require('puppeteer-core');
    // Firefox writes into HOME even with a profile of its own.
    const casa = temporaria('casa');
    const navegador = await puppeteer.launch({
      browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
      userDataDir: op.perfil, defaultViewport: tamanho,
      env: { ...process.env, HOME: casa },
      extraPrefsFirefox: {
        // No sound device here: a mock one lets the AudioContext run.
        'media.cubeb.force_mock_context': true,
        'intl.accept_languages': idioma,
        'privacy.reduceTimerPrecision': false,
        ...(op.somLivre ? { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 } : {}),
      },
    });
    const pagina = (await navegador.pages())[0] || await navegador.newPage();
    // The first tab does not take defaultViewport.
    await pagina.setViewport(tamanho);
    return new Navegador(nome, pagina, async () => {
      await navegador.close();
      fs.rmSync(casa, { recursive: true, force: true });
    }, (sim) => pagina.setOfflineMode(sim), tamanho);
  }
  throw new Error(`no driver for ${nome}`);
}

module.exports = { abre, espera, temporaria, Navegador };
