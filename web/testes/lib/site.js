// The site under test, served on 127.0.0.1 only. CROMAVEL_SITE names its
// folder (ctest gives build-web/site, which `make web` builds); the value
// "substituto" serves the stand-in of substituto/ over the native build's
// data, which proves the drivers without the web build.
'use strict';
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { RAIZ, CAMINHO } = require('./tabuleiro.js');
const { espera, temporaria } = require('./navegadores.js');

function substituto() {
  const pasta = temporaria('substituto');
  const dados = path.join(path.dirname(CAMINHO), 'run');
  // Copies: the server serves nothing from outside its folder.
  fs.cpSync(path.join(__dirname, '..', 'substituto'), pasta, { recursive: true });
  for (const d of ['images', 'sounds', 'fonts']) {
    fs.cpSync(path.join(dados, d), path.join(pasta, d), { recursive: true, dereference: true });
  }
  fs.copyFileSync(CAMINHO, path.join(pasta, 'tabuleiro.json'));
  fs.writeFileSync(path.join(pasta, 'traduzidas.json'), JSON.stringify(traduzidas(pasta)));
  return pasta;
}

/** The site's translated pictures, as 'images/de/regras.png'. */
function traduzidas(raiz) {
  const imagens = path.join(raiz, 'images');
  return fs.readdirSync(imagens, { withFileTypes: true }).filter((d) => d.isDirectory())
    .flatMap((d) => fs.readdirSync(path.join(imagens, d.name)).map((f) => `images/${d.name}/${f}`));
}

function pasta() {
  const s = process.env.CROMAVEL_SITE || path.join(RAIZ, 'build-web', 'site');
  if (s === 'substituto') return substituto();
  if (!fs.existsSync(path.join(s, 'index.html'))) {
    throw new Error(`no site at ${s}: build it first (make web), or name it in CROMAVEL_SITE`);
  }
  return s;
}

const portaLivre = () => new Promise((ok, falha) => {
  const s = net.createServer();
  s.once('error', falha);
  s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
});

/** A copy of the site at `raiz` whose files `estragados` (paths in it) are
 * noise of their own length, as a disk or a transfer gone wrong leaves them. */
function estragada(raiz, estragados) {
  const copia = temporaria('estragada');
  fs.cpSync(raiz, copia, { recursive: true, dereference: true });
  for (const f of estragados) {
    const n = fs.statSync(path.join(copia, f)).size;
    let x = 12345;
    const ruido = Buffer.alloc(n, 0).map(() => { x = (Math.imul(x, 1103515245) + 12345) >>> 0; return x >>> 24; });
    fs.writeFileSync(path.join(copia, f), ruido);
  }
  return copia;
}

/** Serves the site, with the files `estragados` spoiled when any are named;
 * gives {url, raiz, para()}. Stopping the server is also how a journey can
 * make sure nothing more comes from the network. */
async function serve(estragados = []) {
  const raiz = estragados.length ? estragada(pasta(), estragados) : pasta();
  const porta = await portaLivre();
  const servidor = path.join(RAIZ, 'web', 'servidor.py');
  const cmd = fs.existsSync(servidor)
    ? ['python3', [servidor, '--pasta', raiz, '--porta', String(porta)]]
    : ['python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', raiz, String(porta)]];
  const proc = spawn(cmd[0], cmd[1], { stdio: ['ignore', 'ignore', 'pipe'] });
  let erro = '';
  proc.stderr.on('data', (d) => { erro = (erro + d).slice(-2000); });
  const url = `http://127.0.0.1:${porta}/`;
  await espera(async () => {
    if (proc.exitCode !== null) throw new Error(`the site's server ended: ${erro}`);
    try { return (await fetch(url)).ok; } catch (e) { return undefined; }
  }, 15000, `the site's server at ${url}`);
  return {
    url,
    raiz,
    traduzidas: traduzidas(raiz),
    para: () => new Promise((ok) => { if (proc.exitCode !== null) ok(); else { proc.once('exit', ok); proc.kill(); } })
      .then(() => { if (estragados.length) fs.rmSync(raiz, { recursive: true, force: true }); }),
  };
}

module.exports = { serve };
