// The record's folder (recordes/) in IndexedDB through IDBFS: read in before
// the game starts; written out whenever the record code makes a write
// durable (disco.cpp). Where the browser refuses storage the folder is not
// there: the game plays without a record and says why on stderr, and the
// page says so once.
Camada.disco = {
  pasta: '/recordes',
  montada: false,
  recusa() {
    if (this.montada) {
      this.montada = false;
      try { FS.unmount(this.pasta); FS.rmdir(this.pasta); } catch (e) { /* already gone */ }
    }
    Pagina.semArmazenamento();
  },
  monta() {
    if (!window.indexedDB) { this.recusa(); return; }
    try {
      FS.mkdir(this.pasta);
      FS.mount(IDBFS, {}, this.pasta);
      this.montada = true;
    } catch (e) {
      this.recusa();
      return;
    }
    addRunDependency('recordes');
    let feito = false;
    const fim = (erro) => {
      if (feito) return;
      feito = true;
      if (erro) this.recusa();
      removeRunDependency('recordes');
    };
    // A browser that never answers (some private modes) refuses too.
    setTimeout(() => fim(new Error('IndexedDB')), 5000);
    FS.syncfs(true, fim);
  },
  guarda(fd) {
    if (!this.montada) return Promise.resolve();
    let fluxo;
    try { fluxo = FS.getStream(fd); } catch (e) { return Promise.resolve(); }
    const caminho = fluxo && fluxo.path;
    if (!caminho || (caminho !== this.pasta && !caminho.startsWith(this.pasta + '/'))) {
      return Promise.resolve();
    }
    // The folder or the record itself: the store is complete (a hidden copy
    // is only on its way).
    const nome = caminho.slice(caminho.lastIndexOf('/') + 1);
    const final = FS.isDir(fluxo.node.mode) || !nome.startsWith('.');
    return new Promise((feito) => FS.syncfs(false, (erro) => {
      if (erro) this.recusa();
      else if (final) Camada.diz('recorde guardado');
      feito();
    }));
  },
};

Module.preRun = Module.preRun || [];
Module.preRun.push(() => Camada.disco.monta());
