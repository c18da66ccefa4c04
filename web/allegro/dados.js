// The game's data files. The site holds them under the paths the game
// opens (sounds as compressed twins); the game's file system holds an
// empty file for each, so its checks find them, and the loaders fetch the
// real bytes by path. Decoded pictures, sounds and fonts are kept here,
// below the game, which still loads and destroys its handles as on the
// desktop. What the menu needs is fetched as the page starts, the rest
// once the menu shows.
Camada.dados = {
  lista: null,      // the site's list (lista.js): files, sounds, languages
  lingua: 'pt',
  promessas: new Map(),
  registra(lista) { this.lista = lista; },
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
  // The bytes, or null when the file is missing or unreachable.
  bytes(caminho) {
    if (!this.lista.arquivos.includes(caminho)) return Promise.resolve(null);
    return fetch(this.noSite(caminho))
      .then((r) => (r.ok ? r.arrayBuffer() : null))
      .catch(() => null);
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
  // Before the game starts: its folders, the empty files, the catalog of the
  // player's language, and the menu's files on their way.
  prepara() {
    this.lingua = this.escolheLingua();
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
    const catalogo = 'locale/' + this.lingua + '/LC_MESSAGES/cromavel.mo';
    if (this.lista.arquivos.includes(catalogo)) {
      addRunDependency('catalogo');
      this.bytes(catalogo).then((b) => {
        if (b) FS.writeFile('/' + catalogo, new Uint8Array(b));
        removeRunDependency('catalogo');
      });
    }
    for (const caminho of this.lista.menu) this.busca(caminho);
  },
  busca(caminho) {
    if (caminho.startsWith('images/')) return this.figura(this.noIdioma(caminho));
    if (this.lista.sons[caminho]) return Camada.audio.amostra(caminho);
    if (caminho.endsWith('.ttf')) return Camada.texto.face(caminho);
    return Promise.resolve(null);
  },
  // The rest, a few at a time, while the player looks at the menu.
  buscaORestante() {
    const fila = this.lista.arquivos.filter((c) => !c.includes('/' + 'locale') &&
      !c.startsWith('locale/') && !/^images\/[a-z]{2}\//.test(c));
    const vai = () => {
      const caminho = fila.shift();
      if (caminho) this.busca(caminho).then(vai, vai);
    };
    for (let i = 0; i < 3; i++) vai();
  },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(() => Camada.dados.prepara());
