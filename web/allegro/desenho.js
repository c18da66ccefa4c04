// Bitmaps: pictures the browser decoded (ImageBitmap, shared through
// Camada.dados) and surfaces of our own (canvases at the window's scale).
Camada.desenho = {
  figuras: new Map(),   // id -> {imagem | canvas, largura, altura}
  comFigura: false,     // a loaded picture was drawn (the first menu's)
  async carrega(caminho) {
    const imagem = await Camada.dados.figura(caminho);
    if (!imagem) return null;
    const id = Camada.novoId();
    this.figuras.set(id, { imagem, largura: imagem.width, altura: imagem.height });
    return { id, largura: imagem.width, altura: imagem.height };
  },
  superficie(largura, altura, escala) {
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(largura * escala));
    canvas.height = Math.max(1, Math.round(altura * escala));
    const contexto = canvas.getContext('2d', { willReadFrequently: false });
    contexto.setTransform(canvas.width / largura, 0, 0, canvas.height / altura, 0, 0);
    contexto.imageSmoothingQuality = 'high';
    return { canvas, contexto };
  },
  cria(largura, altura) {
    const s = this.superficie(largura, altura, Camada.tela.escala);
    if (!s.contexto) return 0;
    const id = Camada.novoId();
    this.figuras.set(id, { canvas: s.canvas, contexto: s.contexto, largura, altura });
    // A new bitmap is black, as the game expects of its frame.
    this.limpa(id, 0, 0, 0, 1);
    return id;
  },
  destroi(id) {
    const f = this.figuras.get(id);
    if (f && f.canvas) { f.canvas.width = 0; f.canvas.height = 0; }
    this.figuras.delete(id);
  },
  reescala(escala) {
    for (const f of this.figuras.values()) {
      if (!f.canvas) continue;
      const s = this.superficie(f.largura, f.altura, escala);
      s.contexto.drawImage(f.canvas, 0, 0, f.largura, f.altura);
      f.canvas.width = 0;
      f.canvas = s.canvas;
      f.contexto = s.contexto;
    }
  },
  desenha(alvo, id, x, y) {
    const a = this.figuras.get(alvo), f = this.figuras.get(id);
    if (!a || !a.contexto || !f) return;
    a.contexto.drawImage(f.imagem || f.canvas, x, y, f.largura, f.altura);
    if (f.imagem) this.comFigura = true;
  },
  // `origem` in the bitmap's pixels, `destino` in the target's: board
  // pixels either way, whatever backing pixels the surfaces have.
  desenhaEscalada(alvo, id, origem, destino) {
    const a = this.figuras.get(alvo), f = this.figuras.get(id);
    if (!a || !a.contexto || !f) return;
    const fonte = f.imagem || f.canvas;
    const ex = fonte.width / f.largura, ey = fonte.height / f.altura;
    const [sx, sy, sw, sh] = origem;
    a.contexto.drawImage(fonte, sx * ex, sy * ey, sw * ex, sh * ey, ...destino);
    if (f.imagem) this.comFigura = true;
  },
  limpa(alvo, r, g, b, alfa) {
    const a = this.figuras.get(alvo);
    if (!a || !a.contexto) return;
    const c = a.contexto;
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalCompositeOperation = 'copy';
    c.fillStyle = `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${alfa})`;
    c.fillRect(0, 0, a.canvas.width, a.canvas.height);
    c.restore();
  },
  // A region read back in board pixels: one sample per board pixel, taken
  // from the backing pixel under its top-left corner.
  trava(id, x, y, largura, altura) {
    const f = this.figuras.get(id);
    if (!f || !f.contexto) return false;
    const ex = f.canvas.width / f.largura, ey = f.canvas.height / f.altura;
    const x0 = Math.floor(x * ex), y0 = Math.floor(y * ey);
    const l = Math.max(1, Math.round(largura * ex)), a = Math.max(1, Math.round(altura * ey));
    f.travada = { x, y, ex, ey, x0, y0, l, dados: f.contexto.getImageData(x0, y0, l, a).data };
    return true;
  },
  destrava(id) {
    const f = this.figuras.get(id);
    if (f) f.travada = null;
  },
  pixel(id, x, y) {
    const f = this.figuras.get(id);
    const t = f && f.travada;
    if (!t) return 0;
    const px = Math.floor(x * t.ex) - t.x0, py = Math.floor(y * t.ey) - t.y0;
    const i = (py * t.l + px) * 4;
    const d = t.dados;
    if (i < 0 || i + 3 >= d.length) return 0;
    return ((d[i] << 24) | (d[i + 1] << 16) | (d[i + 2] << 8) | d[i + 3]) | 0;
  },
};
