// The web edition's figures in headless chromium on 127.0.0.1, printed
// beside their goals and, where there is one, the desktop game's twin
// (bench/comparacao.py --json). Printed, never asserted.
//   node bench/figuras.js [--desktop FILE] [--segundos N] [--jogos N]
// The site: CROMAVEL_SITE, as for the journeys.
'use strict';
const fs = require('node:fs');
const zlib = require('node:zlib');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve } = require('../lib/site.js');
const { Navegador } = require('../lib/navegadores.js');
const { Jogador, PADS, BOTOES, DIFICULDADES, centro } = require('../lib/jogador.js');

const args = process.argv.slice(2);
const opcao = (nome, padrao) => { const i = args.indexOf(`--${nome}`); return i >= 0 ? args[i + 1] : padrao; };
const SEGUNDOS = Number(opcao('segundos', 10));
const JOGOS = Number(opcao('jogos', 5));
const desktop = opcao('desktop') && fs.existsSync(opcao('desktop')) ? JSON.parse(fs.readFileSync(opcao('desktop'))) : null;

const percentil = (v, p) => { const o = [...v].sort((a, b) => a - b); return o[Math.min(o.length - 1, Math.round(p / 100 * (o.length - 1)))]; };
const mediana = (v) => percentil(v, 50);
const linhas = [['', 'web', 'goal', 'beside']];
const linha = (...l) => { linhas.push(l.map(String)); };
const dorme = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function lanca() {
  return chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
}

async function abrePagina(b, op = {}) {
  const ctx = await b.newContext({ locale: 'pt-BR', viewport: { width: 800, height: 600 }, ...op });
  const pagina = await ctx.newPage();
  const n = new Navegador('chromium', pagina, () => ctx.close(), (s) => ctx.setOffline(s), { width: 800, height: 600 });
  n.contexto = ctx;
  return n;
}

// Navigation to 'cromavel: pronto' in page time (console timestamps from
// CDP against the navigation's time origin), `vezes` first visits.
async function ateOMenu(b, vezes, lento) {
  const tempos = [];
  for (let i = 0; i < vezes; i++) {
    const n = await abrePagina(b);
    const cdp = await n.contexto.newCDPSession(n.pagina);
    let pronto = null;
    cdp.on('Runtime.consoleAPICalled', (e) => {
      if (e.args[0] && e.args[0].value === 'cromavel: pronto') pronto = e.timestamp;
    });
    await cdp.send('Runtime.enable');
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (lento) {
      // Devtools' slow 4G and mid-range phone: 150 ms, 1.6 Mbit/s down, CPU x4.
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 150,
        downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    }
    await n.vai(site.url);
    await n.esperaLinha('cromavel: pronto', 60000);
    const origem = await n.avalia(() => performance.timeOrigin);
    tempos.push(pronto - origem);
    await n.fecha();
  }
  return tempos;
}

// The whole site as the server sends it with gzip asked for: what a first
// visit moves once the service worker has kept everything.
async function transferencia() {
  let total = 0; let cru = 0; let arquivos = 0;
  const anda = (d) => fs.readdirSync(d, { withFileTypes: true }).flatMap((e) => (e.isDirectory()
    ? anda(path.join(d, e.name)) : [path.join(d, e.name)]));
  for (const f of anda(fs.realpathSync(site.raiz))) {
    const rel = path.relative(fs.realpathSync(site.raiz), f);
    const r = await fetch(site.url + rel, { headers: { 'accept-encoding': 'gzip' } });
    const corpo = Buffer.from(await r.arrayBuffer());
    // fetch undoes the gzip: count what travelled.
    total += r.headers.get('content-encoding') === 'gzip' ? zlib.gzipSync(corpo).length : corpo.length;
    cru += corpo.length; arquivos++;
  }
  return { total, cru, arquivos };
}

// The page's own requests on a first visit, through CDP (encoded bytes).
async function transferenciaDaPagina(b) {
  const n = await abrePagina(b);
  const cdp = await n.contexto.newCDPSession(n.pagina);
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await cdp.send('Network.enable');
  await n.vai(site.url);
  await n.esperaLinha('cromavel: pronto', 60000);
  await dorme(3000);
  await n.fecha();
  return bytes;
}

// Renderer CPU (CDP SystemInfo.getProcessInfo, every renderer process),
// in % of a core over `s` seconds.
async function cpu(b, s) {
  // What a page does right after it shows (start-up, a closed tab's end)
  // is not idling: let it settle first.
  await dorme(3000);
  const cdp = await b.newBrowserCDPSession();
  const soma = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
    .filter((p) => p.type === 'renderer').reduce((a, p) => a + p.cpuTime, 0);
  const a = await soma(); const t = Date.now();
  await dorme(s * 1000);
  const r = (await soma() - a) / ((Date.now() - t) / 1000) * 100;
  await cdp.detach();
  return r;
}

// What the page keeps on the JS heap, from a heap snapshot: every object
// but compiled code (V8's bytecode and optimised JS, the wasm's tiered-up
// functions), which grows as the first game runs code the menu never did,
// and then stays.
async function objetosNoHeap(cdp) {
  const partes = [];
  const guarda = (e) => partes.push(e.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', guarda);
  await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  cdp.off('HeapProfiler.addHeapSnapshotChunk', guarda);
  const { snapshot: { meta }, nodes, strings } = JSON.parse(partes.join(''));
  const campos = meta.node_fields.length;
  const [tipo, nome, tamanho] = ['type', 'name', 'self_size'].map((c) => meta.node_fields.indexOf(c));
  const tipos = meta.node_types[0];
  let objetos = 0;
  for (let i = 0; i < nodes.length; i += campos) {
    const t = tipos[nodes[i + tipo]];
    if (t !== 'code' && !(t === 'native' && strings[nodes[i + nome]].includes('WasmNativeModule'))) objetos += nodes[i + tamanho];
  }
  return objetos;
}

async function memoria(n) {
  // The instruments' own records (the page's bounded event list, the
  // probe's history) are not the game's: emptied before each reading.
  await n.avalia(() => { window.cromavel.eventos.length = 0; if (window.__sonda) window.__sonda.historico.length = 0; });
  const cdp = await n.contexto.newCDPSession(n.pagina);
  await cdp.send('HeapProfiler.collectGarbage');
  const h = await cdp.send('Runtime.getHeapUsage');
  const objetos = await objetosNoHeap(cdp);
  await cdp.detach();
  const wasm = await n.avalia(() => {
    const m = globalThis.Module;
    return m && m.HEAPU8 ? m.HEAPU8.buffer.byteLength : null;
  });
  return { heap: h.usedSize, objetos, wasm };
}

let site;
(async () => {
  site = await serve();
  const b = await lanca();
  try {
    const t = await transferencia();
    linha(`first visit, the whole site gzip (${t.arquivos} files, ${(t.cru / 1e6).toFixed(2)} MB plain)`,
      `${(t.total / 1e6).toFixed(2)} MB`, '<= 3 MB', '');
    linha('first visit, the page\'s own requests (CDP, encoded)', `${((await transferenciaDaPagina(b)) / 1e6).toFixed(2)} MB`, '', '');
    const plano = await ateOMenu(b, 5, false);
    linha('navigation to menu drawn, median of 5', `${mediana(plano).toFixed(0)} ms`, '<= 500 ms', '');
    const lento = await ateOMenu(b, 5, true);
    linha('  the same, phone throttling, median of 5', `${mediana(lento).toFixed(0)} ms`, '<= 2500 ms', '');

    // Idle CPU: an empty page, then the game's waiting screens.
    const vazia = await abrePagina(b);
    await vazia.pagina.setContent('<!doctype html><title>empty</title>');
    const cpuVazia = await cpu(b, SEGUNDOS);
    await vazia.fecha();
    linha(`idle CPU, empty page (${SEGUNDOS} s, renderer)`, `${cpuVazia.toFixed(2)} % core`, '', '');

    const n = await abrePagina(b);
    const j = new Jogador(n, site);
    await j.comeca();
    await dorme(1000);
    const antes = await memoria(n);
    const ocioso = desktop ? desktop.ocioso : {};
    const idle = async (nome, chave) => {
      await n.avalia(() => window.__sonda.para());
      const c = await cpu(b, SEGUNDOS);
      await n.avalia(() => window.__sonda.segue());
      linha(`idle CPU, ${nome}`, `${c.toFixed(2)} % core`, `<= ${(cpuVazia + 0.5).toFixed(2)}`,
        ocioso[chave] !== undefined ? `desktop ${(100 * ocioso[chave]).toFixed(2)} %` : '');
    };
    await j.clica(centro(BOTOES.regras)); await j.tela('regras'); await dorme(1000);
    await idle('rules', 'regras');
    await j.clica(centro(BOTOES.voltar)); await j.tela('menu');
    await j.clica(centro(BOTOES.novo_jogo)); await j.tela('dificuldade'); await dorme(1000);
    await idle('difficulty', 'dificuldade');

    // A game at the hard pace: every press timed, then a wait left idle.
    const marca = await j.marca();
    await j.clica(centro(DIFICULDADES[2]));
    await j.tela('tabuleiro', 40000);
    let desde = marca; let cores = [];
    const lit = []; const tom = [];
    for (let r = 1; r <= 6; r++) {
      cores = await j.reproducao(desde, r - Math.floor(r / 5));
      // The playback's last dark spell, and then each press made while the
      // game waits: a click queued during the game's own sleeps would time
      // the sleep.
      await dorme(1000 * DIFICULDADES[2].tempo + 150);
      for (const c of cores) {
        await dorme(150);
        const h0 = await j.marca(); const t0 = await j.agora();
        await j.aperta(c);
        const ev = await j.eventos(t0);
        const solta = ev.find((e) => e.tipo === 'soltura');
        const som = ev.find((e) => e.tipo === 'som' && e.arquivo.includes(PADS[c].nome));
        const acesa = (await j.historico(h0)).find((e) => e.luz && e.luz.includes(c));
        if (solta && acesa) lit.push(acesa.t - solta.t);
        if (solta && som) tom.push(som.t - solta.t);
      }
      desde = await j.marca();
    }
    await j.reproducao(desde, 7 - 1);
    await dorme(500);
    await idle('wait for a press', 'espera');
    await j.clica(centro(BOTOES.voltar)); await j.tela('menu', 10000);
    const dk = (k, p) => (desktop && desktop[k].length ? `desktop ${(1000 * percentil(desktop[k], p)).toFixed(1)} ms` : '');
    for (const p of [50, 95]) {
      linha(`click to pad lit on the canvas, p${p} (${lit.length} presses, rAF read)`, `${percentil(lit, p).toFixed(1)} ms`, '<= 16.7 ms', dk('clique', p));
    }
    for (const p of [50, 95]) {
      linha(`click to tone started in WebAudio, p${p} (${tom.length})`, `${percentil(tom, p).toFixed(1)} ms`, '<= desktop', dk('tom', p));
    }

    // Memory after JOGOS games, each left with the back button.
    for (let k = 1; k < JOGOS; k++) {
      const d = await j.partida(2);
      await j.reproducao(d, 1);
      await j.clica(centro(BOTOES.voltar)); await j.tela('menu', 10000);
    }
    await dorme(1000);
    const depois = await memoria(n);
    const mb = (v) => (v === null ? 'n/a' : `${(v / 1048576).toFixed(2)} MiB`);
    linha(`JS heap, first menu -> after ${JOGOS} games`, `${mb(antes.heap)} -> ${mb(depois.heap)}`, 'back to the first', '');
    linha('  its objects, compiled code left out (heap snapshot)', `${mb(antes.objetos)} -> ${mb(depois.objetos)}`,
      'back to the first', '');
    linha(`wasm memory, first menu -> after ${JOGOS} games`, `${mb(antes.wasm)} -> ${mb(depois.wasm)}`, 'back to the first', '');
    await n.fecha();
  } finally {
    await b.close();
    await site.para();
  }
  const larguras = linhas[0].map((_, i) => Math.max(...linhas.map((l) => l[i].length)));
  console.log('Web edition, headless chromium on 127.0.0.1:');
  for (const l of linhas) console.log(l.map((c, i) => (i ? c.padStart(larguras[i]) : c.padEnd(larguras[i]))).join('  '));
})().catch((e) => { console.error(e); process.exit(1); });
