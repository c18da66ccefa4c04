// Event queues. A release (pointerup: mouse, pen or touch) over the canvas
// is mapped to board pixels and copied into every queue that hears the
// mouse; a waiting queue's promise is resolved by it.
Camada.eventos = {
  filas: new Map(),   // id -> {mouse, lista, acorda}
  cria() {
    const id = Camada.novoId();
    this.filas.set(id, { mouse: false, lista: [], acorda: null });
    return id;
  },
  destroi(id) { this.filas.delete(id); },
  ouve(id, doMouse) {
    const f = this.filas.get(id);
    if (f && doMouse) f.mouse = true;
  },
  vazia(id) {
    const f = this.filas.get(id);
    return !f || f.lista.length === 0;
  },
  espera(id) {
    const f = this.filas.get(id);
    if (!f || f.lista.length) return Promise.resolve();
    return new Promise((acorda) => { f.acorda = acorda; });
  },
  tira(id) {
    const f = this.filas.get(id);
    const e = f && f.lista.shift();
    return e ? (e.x << 16) | e.y : 0;
  },
  solta(x, y) {
    Camada.anota({ tipo: 'soltura', x, y });
    for (const f of this.filas.values()) {
      if (!f.mouse) continue;
      f.lista.push({ x, y });
      if (f.acorda) {
        const acorda = f.acorda;
        f.acorda = null;
        acorda();
      }
    }
  },
  liga(canvas) {
    canvas.addEventListener('pointerup', (e) => {
      const rect = canvas.getBoundingClientRect();
      if (rect.width <= 0 || rect.height <= 0) return;
      const l = Camada.tela.largura, a = Camada.tela.altura;
      const x = Math.floor(((e.clientX - rect.left) * l) / rect.width);
      const y = Math.floor(((e.clientY - rect.top) * a) / rect.height);
      if (x < 0 || y < 0 || x >= l || y >= a) return;
      this.solta(x, y);
    });
  },
};

// The first release anywhere lets sound run, and the same release still
// reaches the game; a press readies the context for the sound it brings.
document.addEventListener('pointerup', () => Camada.audio.gesto(), true);
document.addEventListener('pointerdown', () => Camada.audio.prepara(), true);
