// The game's data files. The site holds them under the paths the game
// opens (sounds as compressed twins); the game's file system holds an
// empty file for each, so its checks find them, and the loaders fetch the
// real bytes by path. Decoded pictures, sounds and fonts are kept here,
// below the game, which still loads and destroys its handles as on the
// desktop. What the first menu picture needs is asked for as this script
// runs, beside the wasm; the menu's other files once that is in; the rest
// once the menu shows.
Camada.dados = {
  lista: null,      // the site's list (lista.js): files, sounds, languages
  lingua: 'pt',
  promessas: new Map(),
  adiantados: new Map(),   // path -> its bytes' promise, fetched ahead of the game's ask
  primeiros: Promise.resolve(),
  primeirosChegaram: true,
  registra(lista) {
    this.lista = lista;
    this.lingua = this.escolheLingua();
    this.adianta();
  },
  // The language: the first of the browser's languages with a catalog.
  escolheLingua() {
    const idiomas = this.lista.idiomas;
    const pedidas = navigator.languages && navigator.languages.length ?
      navigator.languages : [navigator.language || ''];
    for (const pedida of pedidas) {
      const lingua = String(pedida).toLowerCase().split(/[-_]/)[0];
      if (idiomas.includes(lingua)) return lingua;
    }
    return this.lista.original;
  },
  // The file the game reads in the player's language, as src/Idioma.cpp
  // picks it: images/<language>/X where the site has it.
  noIdioma(caminho) {
    if (this.lingua === this.lista.original) return caminho;
    const barra = caminho.lastIndexOf('/');
    const traduzido = caminho.slice(0, barra + 1) + this.lingua + '/' + caminho.slice(barra + 1);
    return this.lista.arquivos.includes(traduzido) ? traduzido : caminho;
  },
  // Where the bytes of `caminho` travel.
  noSite(caminho) {
    const som = this.lista.sons[caminho];
    return som ? som.arquivo : caminho;
  },
  catalogo() {
    const caminho = 'locale/' + this.lingua + '/LC_MESSAGES/cromavel.mo';
    return this.lista.arquivos.includes(caminho) ? caminho : null;
  },
  traz(caminho) {
    return fetch(this.noSite(caminho))
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .catch(() => null);
  },
  // The bytes, or null when the file is missing or unreachable. Until what
  // the first picture needs has come, nothing else takes the link.
  bytes(caminho) {
    if (!this.lista.arquivos.includes(caminho)) return Promise.resolve(null);
    const adiantado = this.adiantados.get(caminho);
    if (adiantado) {
      this.adiantados.delete(caminho);
      return adiantado;
    }
    if (!this.primeirosChegaram) return this.primeiros.then(() => this.bytes(caminho));
    return this.traz(caminho);
  },
  // The first menu picture waits for the wasm, its pictures, the catalog
  // and the window's icon; on a phone's link each file that travels beside
  // them makes it later, the music above all. So the music comes next, and
  // a sound still on its way does not hold the picture (audio.js).
  adianta() {
    const primeiros = this.lista.menu.filter((c) => c.startsWith('images/'))
      .map((c) => this.noIdioma(c));
    if (this.catalogo()) primeiros.push(this.catalogo());
    for (const caminho of primeiros) this.adiantados.set(caminho, this.traz(caminho));
    this.primeirosChegaram = false;
    this.primeiros = Promise.all([...this.adiantados.values()]).then(() => {
      this.primeirosChegaram = true;
      for (const caminho of this.lista.menu) {
        if (!caminho.startsWith('images/')) this.adiantados.set(caminho, this.traz(caminho));
      }
    });
    // Decoded as they come, while the wasm is still on its way.
    for (const caminho of primeiros) if (caminho.startsWith('images/')) this.figura(caminho);
  },
  // One decoding per file for the whole page.
  uma(tipo, caminho, decodifica) {
    const chave = tipo + ':' + caminho;
    let p = this.promessas.get(chave);
    if (!p) {
      p = this.bytes(caminho).then((b) => (b ? decodifica(b) : null)).catch(() => null);
      this.promessas.set(chave, p);
      // A failure is not kept: the next load tries the network again.
      p.then((v) => { if (!v) this.promessas.delete(chave); });
    }
    return p;
  },
  figura(caminho) {
    return this.uma('figura', caminho, (b) => createImageBitmap(new Blob([b])));
  },
  // Before the game starts: its folders, the empty files, and the catalog of
  // the player's language (on its way since the page started).
  prepara() {
    ENV.LANGUAGE = this.lingua;
    document.documentElement.lang = this.lingua;
    for (const caminho of this.lista.arquivos) {
      const partes = caminho.split('/');
      let pasta = '';
      for (const parte of partes.slice(0, -1)) {
        pasta += '/' + parte;
        try { FS.mkdir(pasta); } catch (e) { /* there already */ }
      }
      if (!caminho.endsWith('.mo')) FS.writeFile('/' + caminho, '');
    }
    const catalogo = this.catalogo();
    if (catalogo) {
      addRunDependency('catalogo');
      this.bytes(catalogo).then((b) => {
        if (b) FS.writeFile('/' + catalogo, new Uint8Array(b));
        removeRunDependency('catalogo');
      });
    }
  },
  busca(caminho) {
    if (caminho.startsWith('images/')) return this.figura(this.noIdioma(caminho));
    if (this.lista.sons[caminho]) return Camada.audio.amostra(caminho);
    if (caminho.endsWith('.ttf')) return Camada.texto.face(caminho);
    return Promise.resolve(null);
  },
  // The rest, a few at a time, while the player looks at the menu.
  buscaORestante() {
    // The game's own names: busca takes each picture in the player's language.
    const fila = this.lista.arquivos.filter((c) =>
      !c.startsWith('locale/') && !/^images\/[a-z]+\//.test(c));
    const vai = () => {
      const caminho = fila.shift();
      if (caminho) this.busca(caminho).then(vai, vai);
    };
    for (let i = 0; i < 3; i++) vai();
  },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(() => Camada.dados.prepara());
