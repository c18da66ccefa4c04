// The window as the page's canvas (#tela). The game draws in board pixels
// (800x600); every surface (the back buffer, the bitmaps it makes) is a
// canvas whose backing store has the canvas's CSS size times the screen's
// pixel ratio, drawn through a scale, so text and edges stay crisp. A flip
// copies the back buffer onto the page's canvas at once.
Camada.tela = {
  canvas: null,
  contexto: null,
  fundo: 0,          // the back buffer's surface
  largura: 0,
  altura: 0,
  escala: 1,
  pronto: false,
  abre(largura, altura) {
    const canvas = document.getElementById('tela');
    if (!canvas || !canvas.getContext) return 0;
    this.canvas = canvas;
    this.contexto = canvas.getContext('2d', { alpha: false });
    if (!this.contexto) return 0;
    this.largura = largura;
    this.altura = altura;
    this.escala = this.mede();
    this.fundo = Camada.desenho.cria(largura, altura);
    this.dimensiona();
    window.addEventListener('resize', () => this.ajusta());
    this.vigiaDensidade();
    Camada.eventos.liga(canvas);
    return this.fundo;
  },
  // Whether this browser gives a page no 2D canvas at all.
  sem2d() {
    try {
      return !document.createElement('canvas').getContext('2d');
    } catch (e) {
      return true;
    }
  },
  // The window goes only as the game ends (the player left, or it could
  // not go on): the page shows its end once the game has returned.
  fecha() {
    this.canvas = null;
    setTimeout(() => Pagina.fim(), 0);
  },
  // Backing pixels per board pixel.
  mede() {
    const rect = this.canvas.getBoundingClientRect();
    const css = rect.width > 0 ? rect.width : this.largura;
    return Math.max(0.25, Math.min(8, (css * (window.devicePixelRatio || 1)) / this.largura));
  },
  dimensiona() {
    this.canvas.width = Math.round(this.largura * this.escala);
    this.canvas.height = Math.round(this.altura * this.escala);
  },
  // A window moved to a screen of another density gets no resize.
  vigiaDensidade() {
    if (!window.matchMedia) return;
    const consulta = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    consulta.addEventListener('change', () => {
      this.ajusta();
      this.vigiaDensidade();
    }, { once: true });
  },
  // A new size or pixel ratio: every surface again at the new scale, what
  // it held scaled over, and the back buffer shown.
  ajusta() {
    if (!this.canvas) return;
    const escala = this.mede();
    if (Math.abs(escala - this.escala) < 1e-3) return;
    this.escala = escala;
    Camada.desenho.reescala(escala);
    this.dimensiona();
    this.copia();
  },
  copia() {
    const fundo = Camada.desenho.figuras.get(this.fundo);
    this.contexto.drawImage(fundo.canvas, 0, 0, this.canvas.width, this.canvas.height);
  },
  // The page's icon link shows the bitmap; encoded off the game's way.
  icone(id) {
    const f = Camada.desenho.figuras.get(id);
    const link = document.querySelector('link[rel=icon]');
    if (!f || !link) return;
    const c = document.createElement('canvas');
    c.width = f.largura;
    c.height = f.altura;
    c.getContext('2d').drawImage(f.imagem || f.canvas, 0, 0, f.largura, f.altura);
    c.toBlob((png) => {
      c.width = 0;
      if (!png) return;
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(png);
    }, 'image/png');
  },
  mostra() {
    if (!this.canvas) return;
    this.copia();
    Camada.anota({ tipo: 'quadro' });
    // The first picture of the game on the canvas: the menu.
    if (!this.pronto && Camada.desenho.comFigura) {
      this.pronto = true;
      Camada.diz('pronto');
      setTimeout(() => Camada.dados.buscaORestante(), 0);
    }
  },
};
