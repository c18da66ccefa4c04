// The JS side of the browser's Allegro, shared by its parts (one file per
// concern, beside the C++ of the same name). Loaded into cromavel.js
// ahead of the game (--pre-js); the page (web/pagina/pagina.js) defines
// Pagina and window.cromavel before it.
var Camada = {
  // Every handle's number, whatever its kind.
  proximo: 1,
  novoId() { return this.proximo++; },
  // One of the signals the page gives (console.info, "cromavel: ...").
  diz(linha) { console.info('cromavel: ' + linha); },
  anota(evento) { Pagina.anota(evento); },
};

// The game's time: rests run on the page's timers, which stop while the
// tab is hidden and go on from where they were when it is shown again (a
// hidden tab's timers are slowed at random by the browser).
Camada.tempo = {
  correndo: new Set(),
  parados: new Set(),
  espera(ms) {
    return new Promise((pronto) => this.inicia({ resta: ms, pronto }));
  },
  inicia(r) {
    if (document.hidden) { this.parados.add(r); return; }
    r.inicio = performance.now();
    r.relogio = setTimeout(() => { this.correndo.delete(r); r.pronto(); }, Math.max(0, r.resta));
    this.correndo.add(r);
  },
  escondida() {
    const agora = performance.now();
    for (const r of this.correndo) {
      clearTimeout(r.relogio);
      r.resta -= agora - r.inicio;
      this.parados.add(r);
    }
    this.correndo.clear();
  },
  mostrada() {
    const parados = [...this.parados];
    this.parados.clear();
    for (const r of parados) this.inicia(r);
  },
};

document.addEventListener('visibilitychange', () => {
  if (document.hidden) {
    Camada.tempo.escondida();
    Camada.audio.escondida();
  } else {
    Camada.tempo.mostrada();
    Camada.audio.mostrada();
  }
});
