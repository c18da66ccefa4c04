// TrueType text: the font file made a FontFace of its own, written with the
// canvas at Allegro's place: x by the alignment, y the line's top (the
// baseline one ascent below it).
Camada.texto = {
  fontes: new Map(),   // id -> family
  face(caminho) {
    return Camada.dados.uma('fonte', caminho, async (bytes) => {
      const familia = 'cromavel-' + Camada.novoId();
      const face = new FontFace(familia, bytes);
      await face.load();
      document.fonts.add(face);
      return familia;
    });
  },
  async carrega(caminho) {
    const familia = await this.face(caminho);
    if (!familia) return 0;
    const id = Camada.novoId();
    this.fontes.set(id, familia);
    return id;
  },
  escreve(alvo, fonte, tamanho, cor, x, y, alinhamento, texto) {
    const a = Camada.desenho.figuras.get(alvo), familia = this.fontes.get(fonte);
    if (!a || !a.contexto || !familia) return;
    const c = a.contexto;
    c.font = `${Math.abs(tamanho)}px "${familia}"`;
    // ALLEGRO_ALIGN_CENTRE 1, ALLEGRO_ALIGN_RIGHT 2, ALLEGRO_ALIGN_INTEGER 4.
    c.textAlign = (alinhamento & 3) === 1 ? 'center' : (alinhamento & 3) === 2 ? 'right' : 'left';
    c.textBaseline = 'alphabetic';
    const medida = c.measureText(texto);
    const subida = medida.fontBoundingBoxAscent !== undefined ?
      medida.fontBoundingBoxAscent : 0.891 * Math.abs(tamanho);
    c.fillStyle = `rgba(${Math.round(cor[0] * 255)},${Math.round(cor[1] * 255)},` +
      `${Math.round(cor[2] * 255)},${cor[3]})`;
    const inteiro = (alinhamento & 4) !== 0;
    c.fillText(texto, inteiro ? Math.round(x) : x, Math.round(y + subida));
  },
};
