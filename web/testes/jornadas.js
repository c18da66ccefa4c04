// The player's journeys through the web edition, written once for every
// browser: each takes the test's context {n (the driver), site, abre (opens
// another browser with the same driver)} and fails with what it saw.
'use strict';
const { espera } = require('./lib/navegadores.js');
const { Jogador, flashes, raiz, TABULEIRO, PADS, BOTOES, ARQUIVOS, centro, assert } = require('./lib/jogador.js');
const { LARGURA, ALTURA } = require('./lib/tabuleiro.js');

const TEXTOS_DA_CAIXA = ['Recorde Zerado', 'Novo Recorde!', 'Atencao seu recorde foi zerado.'];
const NOMES_DAS_CORES = Object.fromEntries(PADS.map((p) => [p.cor, p.nome]));
const nomes = (cores) => cores.map((c) => NOMES_DAS_CORES[c]).join(' ');
const SONS_DOS_PADS = PADS.map((p) => raiz(p.som));
// A pad other than `cor`.
const outro = (cor) => (cor + 1) % PADS.length;

/** The music started in a loop since page time `desde`, and heard. */
async function musica(j, desde) {
  await espera(async () => (await j.eventos(desde)).some((e) => e.tipo === 'som' && e.laco &&
    raiz(e.arquivo) === raiz(ARQUIVOS.musica)), 10000, `the menu's music started in ${j.n.nome}`);
  await j.ouve('the menu music');
}

/** Plays round `r` of a game whose history starts at `desde`, given the
 * colours of round r - 1; gives this round's colours and where the next
 * round's history starts. Checks the sliding window and the pad tones. */
async function rodada(j, r, antes, desde) {
  const vivas = r - Math.floor(r / 5);
  const t0 = await j.agora();
  const cores = await j.reproducao(desde, vivas);
  if (r % 5 === 0) {
    assert.deepEqual(cores.slice(0, -1), antes.slice(1),
      `round ${r} drops the oldest colour: was ${nomes(antes)}, shown ${nomes(cores)}`);
  } else {
    assert.deepEqual(cores.slice(0, -1), antes, `round ${r} adds one colour: was ${nomes(antes)}, shown ${nomes(cores)}`);
  }
  // The countdown's ticks may still fall in round 1's span.
  const sons = (await j.eventos(t0)).filter((e) => e.tipo === 'som').map((e) => raiz(e.arquivo))
    .filter((s) => SONS_DOS_PADS.includes(s));
  assert.deepEqual(sons, cores.map((c) => raiz(PADS[c].som)), `round ${r}'s tones with its lights`);
  for (const c of cores) await j.aperta(c);
  return [cores, await j.marca()];
}

/** A new game at `ritmo` with its first `rodadas` rounds played right;
 * gives where the next round's history starts and the last round's colours. */
async function joga(j, ritmo, rodadas) {
  let desde = await j.partida(ritmo);
  let cores = [];
  for (let r = 1; r <= rodadas; r++) [cores, desde] = await rodada(j, r, cores, desde);
  return { desde, cores };
}

/** The first gesture under the browser's own autoplay rule: silence until
 * the first click at board point `onde`, then the sound runs. Nothing is
 * evaluated before that click (an evaluation would count as a gesture): the
 * window is the board's size, so board and page points are the same. */
async function primeiroClique(n, site, onde) {
  const j = new Jogador(n, site);
  await n.vai(site.url);
  await n.esperaLinha('cromavel: pronto');
  await new Promise((ok) => setTimeout(ok, 1500));
  const cedo = n.linhas.filter((l) => l.texto === 'cromavel: som ligado');
  assert.deepEqual(cedo, [], 'sound before any gesture');
  await n.pagina.mouse.click(onde[0], onde[1]);
  await n.esperaLinha('cromavel: som ligado', 15000);
  await j.poeSonda();
  assert.equal(await n.avalia(() => getComputedStyle(document.getElementById('aviso-som')).display === 'none' ||
    document.getElementById('aviso-som').hidden), true, 'the line about the sound still shows');
  return j;
}

const jornadas = [
  {
    nome: 'no sound before the first click; a first click anywhere starts the music, one on New game a game',
    async fn({ n, site, abre }) {
      let j = await primeiroClique(n, site, [LARGURA / 2, ALTURA / 2]);
      await j.tela('menu');
      await musica(j, 0);
      j = await primeiroClique(await abre(), site, centro(BOTOES.novo_jogo));
      await j.tela('dificuldade');
    },
  },
  {
    nome: 'the menu shows and its music is heard after the first click',
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      await j.tela('menu');
      await musica(j, 0);
      assert.equal(await n.avalia(() => window.cromavel.estadoDoSom()), 'running');
      assert.equal(await n.avalia(() => document.querySelectorAll('canvas').length), 1, 'one canvas');
    },
  },
  {
    nome: 'the rules and back to the menu, with the music again',
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      await j.clica(centro(BOTOES.regras));
      await j.tela('regras');
      const t = await j.agora();
      await j.clica(centro(BOTOES.voltar));
      await j.tela('menu');
      await musica(j, t);
    },
  },
  {
    nome: 'the reset box with its texts, over the music, and the file then holds 0',
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      await resetaRecorde(j);
      await j.ouve('the music behind the closed box');
    },
  },
  ...[2, 1, 0].map((ritmo) => ({
    nome: `a game at the pace of ${TABULEIRO.dificuldades[ritmo].tempo} s read from the canvas over five rounds, left in a wait`,
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      const { desde } = await joga(j, ritmo, 5);
      // Round 6's playback, then the back button while the game waits.
      await j.reproducao(desde, 6 - 1);
      const t = await j.agora();
      await j.clica(centro(BOTOES.voltar));
      await j.tela('menu', 10000);
      await musica(j, t);
    },
  })),
  {
    nome: 'the back button during a playback ends it after the pad shown',
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      const { desde } = await joga(j, 2, 2);
      // Round 3 shows three pads: back while the first is lit.
      await espera(async () => flashes(await j.historico(desde)).length >= 1, 10000, 'round 3 first light');
      await j.clica(centro(BOTOES.voltar));
      await j.tela('menu', 10000);
      const vistos = flashes(await j.historico(desde));
      // The back button is looked at between pads: the lit one finishes.
      assert.equal(vistos.length, 1, `the playback went on after the back button: ${nomes(vistos)}`);
    },
  },
  {
    nome: 'a wrong pad lights, then the game-over picture and its sound, then the menu',
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      const desde = await j.partida(2);
      const [cor] = await j.reproducao(desde, 1);
      const t = await j.agora();
      await j.clica(centro(PADS[outro(cor)].alvo));
      await j.tela('gameover', 5000);
      const sons = (await j.eventos(t)).filter((e) => e.tipo === 'som').map((e) => raiz(e.arquivo));
      assert.deepEqual(sons, [raiz(PADS[outro(cor)].som), raiz(ARQUIVOS.som_gameover)]);
      await j.ouve('the game-over sound');
      // 12.5 s of the picture, then the menu.
      await j.tela('menu', 20000);
      assert.equal(await j.recorde(), '0', 'a score of 0 leaves the record at 0');
    },
  },
  {
    nome: 'a tone the browser cannot decode is named once, and the games go on without it',
    estraga: ['sounds/azul.mp3'],
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      await j.tela('menu');
      const azul = PADS[0].som;
      // The menu has every sound fetched and decoded while it shows.
      await espera(async () => (await j.eventos()).some((e) => e.tipo === 'indecifravel' && e.arquivo === azul),
        30000, `the decoding of ${azul} tried`);
      const aviso = `cromavel: aviso: arquivo de dados ilegível: ${azul}`;
      const avisos = () => n.linhas.filter((l) => l.texto === aviso).length;
      // Two games: round 1 played back right, then round 2 shown; then
      // round 1 shown.
      for (const rodadas of [2, 1]) {
        let desde = await j.partida(2);
        let cores = [];
        for (let r = 1; r <= rodadas; r++) {
          cores = await j.reproducao(desde, r);
          if (r < rodadas) {
            for (const c of cores) await j.aperta(c);
            desde = await j.marca();
          }
        }
        const sons = (await j.eventos()).filter((e) => e.tipo === 'som').map((e) => e.arquivo);
        assert.ok(!sons.includes(azul), `${azul} played`);
        assert.equal(avisos(), 1, `"${aviso}" said ${avisos()} times by round ${rodadas} (${nomes(cores)})`);
        await j.clica(centro(BOTOES.voltar));
        await j.tela('menu', 10000);
      }
    },
  },
  {
    nome: 'the record is kept across a reload and a browser restart, then reset',
    op: { persistente: true },
    async fn({ n, site, abre }) {
      let j = new Jogador(n, site);
      await j.comeca();
      const { desde } = await joga(j, 2, 2);
      // Three right presses: each new record stored as it came.
      await espera(async () => (await j.recorde()) === '3', 5000, 'the record 3 in IndexedDB');
      await j.reproducao(desde, 3);
      await j.clica(centro(BOTOES.voltar));
      await j.tela('menu', 10000);
      await j.comeca({ recarga: true });
      assert.equal(await j.recorde(), '3', 'after a reload');
      const n2 = await abre(); // the same profile, after this browser closes
      j = new Jogador(n2, site);
      await j.comeca();
      assert.equal(await j.recorde(), '3', 'after a browser restart');
      await resetaRecorde(j);
    },
  },
  {
    nome: 'offline after the first visit: the page reloads and a whole game plays',
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      await n.avalia(() => navigator.serviceWorker.ready.then(() => true));
      await n.semRede(true);
      try {
        await j.comeca({ recarga: true });
        await j.tela('menu');
        const { desde, cores } = await joga(j, 2, 1);
        const [cor] = await j.reproducao(desde, 2);
        assert.equal(cor, cores[0]);
        await j.clica(centro(PADS[outro(cor)].alvo));
        await j.tela('gameover', 5000);
        await j.tela('menu', 20000);
      } finally {
        await n.semRede(false);
      }
    },
  },
  {
    nome: 'the language comes from the browser',
    op: { idioma: 'de-DE' },
    async fn({ n, site }) {
      const j = new Jogador(n, site, 'de');
      await j.comeca();
      await j.tela('menu');
      // The same canvas is not the Portuguese menu.
      const pt = new Jogador(n, site, '');
      await n.avalia(() => { delete window.__sonda; });
      await pt.poeSonda();
      const d = await pt.difere('menu');
      assert.ok(d.pior > d.tol, 'the German menu looks like the Portuguese one: the check would not tell');
    },
  },
  ...[[400, 300, 'half'], [1600, 1200, 'double']].map(([width, height, nome]) => ({
    nome: `the canvas at ${nome} size: clicks land on the board's pixels`,
    op: { tamanho: { width, height } },
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca();
      const r = await n.caixa();
      // Firefox lays out in sixtieths of a pixel.
      assert.ok(Math.abs(r.width - width) < 0.5 && Math.abs(r.height - height) < 0.5,
        `the canvas (${r.width}x${r.height}) does not fill the window`);
      const b = BOTOES.novo_jogo;
      // Corners just outside and just inside New game; the last one acts.
      // At half size a CSS pixel holds two board pixels, and WebDriver BiDi
      // rounds to whole CSS pixels: there the outside ones are two away.
      const d = width < 800 ? 2 : 1;
      const pontos = [[b.x0 - d, b.y0], [b.x0, b.y0 - d], [b.x1 + d, b.y1], [b.x1, b.y1 + d], [b.x0, b.y0]];
      for (const [x, y] of pontos) {
        const t = await j.agora();
        await j.clica([x, y]);
        const e = await espera(async () => (await j.eventos(t)).find((k) => k.tipo === 'soltura'), 5000, 'a release');
        if (width < 800) {
          assert.ok(Math.abs(e.x - x) <= 1 && Math.abs(e.y - y) <= 1, `(${x}, ${y}) landed at (${e.x}, ${e.y})`);
        } else {
          assert.deepEqual([e.x, e.y], [x, y]);
        }
      }
      await j.tela('dificuldade');
    },
  })),
  ...[[844, 390, 'held sideways'], [390, 844, 'upright']].map(([width, height, como]) => ({
    nome: `a phone ${como}: taps, no zoom, the board fitted, no scroll bars`,
    so: 'chromium',
    op: { telefone: true, tamanho: { width, height } },
    async fn({ n, site }) {
      const j = new Jogador(n, site);
      await j.comeca({ toque: true });
      await j.tela('menu');
      const medida = () => n.avalia(() => {
        const r = document.querySelector('canvas').getBoundingClientRect();
        const d = document.documentElement;
        return { w: r.width, h: r.height, left: r.left, top: r.top, vw: innerWidth, vh: innerHeight,
          sw: d.scrollWidth, sh: d.scrollHeight, escala: visualViewport.scale };
      });
      const m = await medida();
      assert.ok(m.sw <= m.vw && m.sh <= m.vh, `scroll bars: page ${m.sw}x${m.sh} in ${m.vw}x${m.vh}`);
      assert.ok(Math.abs(m.w * 3 - m.h * 4) <= 4, `the board is not 4:3: ${m.w}x${m.h}`);
      // As large as the screen allows: one side fills it, none passes it.
      const enche = Math.abs(m.h - m.vh) <= 1 || Math.abs(m.w - m.vw) <= 1;
      const cabe = m.left >= -1 && m.top >= -1 && m.left + m.w <= m.vw + 1 && m.top + m.h <= m.vh + 1;
      assert.ok(enche && cabe, `not fitted: ${JSON.stringify(m)}`);
      // A double tap does not zoom.
      await j.toca([400, 100]); await j.toca([400, 100]);
      await new Promise((ok) => setTimeout(ok, 500));
      assert.equal((await medida()).escala, 1, 'a double tap zoomed');
      await j.toca(centro(BOTOES.regras));
      await j.tela('regras');
      await j.toca(centro(BOTOES.voltar));
      await j.tela('menu');
    },
  })),
];

async function resetaRecorde(j) {
  const desde = j.n.linhas.length;
  await j.clica(centro(BOTOES.reiniciar_recorde));
  await espera(() => j.n.avalia(() => document.getElementById('caixa').open), 10000, 'the reset box');
  const caixa = await j.n.avalia(() => {
    const c = document.getElementById('caixa');
    return { texto: c.textContent, h2: c.querySelector('h2').textContent, p: c.querySelector('p').textContent,
      botoes: c.querySelectorAll('button').length };
  });
  for (const t of TEXTOS_DA_CAIXA) assert.ok(caixa.texto.includes(t), `"${t}" missing from the box: ${caixa.texto}`);
  assert.equal(caixa.h2, TEXTOS_DA_CAIXA[1]);
  assert.equal(caixa.p, TEXTOS_DA_CAIXA[2]);
  assert.equal(caixa.botoes, 1, 'one button');
  await j.ouve('the music while the box is open');
  const b = await j.n.avalia(() => {
    const r = document.querySelector('#caixa button').getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  await j.n.pagina.mouse.click(b[0], b[1]);
  await espera(async () => !(await j.n.avalia(() => document.getElementById('caixa').open)), 10000, 'the box closed');
  await j.n.esperaLinha('cromavel: recorde guardado', 10000, desde);
  assert.equal(await j.recorde(), '0');
}

module.exports = { jornadas };
