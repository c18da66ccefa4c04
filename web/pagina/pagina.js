// The page around the game's canvas: its lines (the sound line, the end
// page, storage refused) in the player's language, which the game hands
// over from its catalogs; the instrument tests and measurements read
// (window.cromavel); and how the game's run is started and ended.
var Pagina = {
  textosProntos: false,
  recusado: false,
  somAtivo: false,
  anota(evento) {
    if (evento.t === undefined) evento.t = performance.now();
    const eventos = window.cromavel.eventos;
    eventos.push(evento);
    if (eventos.length > 5000) eventos.shift();
  },
  textos(avisoSom, fim, denovo, semArmazenamento) {
    const aviso = document.getElementById('aviso-som');
    aviso.textContent = avisoSom;
    aviso.hidden = this.somAtivo;
    const pagina = document.getElementById('fim');
    pagina.querySelector('.texto').textContent = fim;
    pagina.querySelector('button').textContent = denovo;
    document.getElementById('aviso-armazenamento').textContent = semArmazenamento;
    this.textosProntos = true;
    if (this.recusado) document.getElementById('aviso-armazenamento').hidden = false;
  },
  somLigado() {
    this.somAtivo = true;
    document.getElementById('aviso-som').hidden = true;
  },
  mudo() {
    this.somAtivo = true;
    document.getElementById('aviso-som').hidden = true;
  },
  // Said once, whatever refused it.
  semArmazenamento() {
    if (this.recusado) return;
    this.recusado = true;
    console.info('cromavel: sem armazenamento');
    if (this.textosProntos) document.getElementById('aviso-armazenamento').hidden = false;
  },
  // The player left: a tab cannot close itself, an installed app's window can.
  fim() {
    if (this.terminou) return;
    this.terminou = true;
    document.getElementById('jogo').hidden = true;
    document.getElementById('aviso-som').hidden = true;
    document.getElementById('aviso-armazenamento').hidden = true;
    const pagina = document.getElementById('fim');
    pagina.hidden = false;
    pagina.querySelector('button').focus();
    console.info('cromavel: fim');
    if (window.matchMedia && window.matchMedia('(display-mode: standalone)').matches) window.close();
  },
};

window.cromavel = {
  eventos: [],
  nivel: () => (typeof Camada !== 'undefined' ? Camada.audio.nivel() : 0),
  estadoDoSom: () => (typeof Camada !== 'undefined' ? Camada.audio.estado() : 'suspended'),
};

var Module = {
  // stdout holds nothing of the game's; its stderr lines are warnings,
  // never errors: an error in the console always means a fault.
  print: (linha) => console.info(linha),
  printErr: (linha) => console.warn(linha),
  preRun: [],
};

document.addEventListener('DOMContentLoaded', () => {
  document.querySelector('#fim button').addEventListener('click', () => location.reload());
});
// No context menu on a long press, no double-tap zoom, no page scroll.
document.addEventListener('contextmenu', (e) => e.preventDefault());
document.addEventListener('dblclick', (e) => e.preventDefault());
document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
