// Sound in WebAudio. Samples are decoded once (Camada.dados); the reserved
// instance plays one at a time, a new sound stopping the one playing. The
// context runs only while something sounds (a running one costs CPU even
// when silent): it is suspended when the last sound ends and resumed for
// the next, and while the tab is hidden.
Camada.audio = {
  contexto: null,
  saida: null,       // the analyser every sound goes through
  amostras: new Map(),
  atual: null,       // {toque, fonte, amostra, laco}
  toques: 0,
  reservadas: 0,
  ativado: false,    // the page had its first gesture
  semSaida: false,   // the default mixer has no voice: what plays stands still
  jaRodou: false,
  dormir: null,
  // The context, made at the first need; null where there is no sound.
  obtem() {
    if (this.contexto) return this.contexto;
    const Contexto = window.AudioContext || window.webkitAudioContext;
    if (!Contexto) return null;
    try {
      this.contexto = new Contexto({ latencyHint: 'interactive' });
    } catch (e) {
      return null;
    }
    this.saida = this.contexto.createAnalyser();
    this.saida.fftSize = 2048;
    this.saida.connect(this.contexto.destination);
    this.contexto.onstatechange = () => {
      const estado = this.contexto.state;
      if (estado === 'running') {
        this.jaRodou = true;
        Pagina.somLigado();
        Camada.diz('som ligado');
      } else if (estado === 'suspended' && this.jaRodou) {
        Camada.diz('som suspenso');
      }
    };
    // Where the browser lets it run at once, it still waits for a sound.
    this.ocioso();
    return this.contexto;
  },
  abre() {
    if (this.obtem()) return true;
    Pagina.mudo();
    Camada.diz('som mudo');
    return false;
  },
  fecha() { this.para(this.atual && this.atual.toque); },
  reserva(quantas) { this.reservadas = quantas; return quantas >= 0; },
  // The decoded sound of `caminho`: its buffer and the stretch that is the
  // file's own sound (an MP3's decoder may add the encoder's delay ahead of
  // it and padding after it).
  amostra(caminho) {
    return Camada.dados.uma('som', caminho, async (bytes) => {
      const contexto = this.obtem();
      if (!contexto) return null;
      let buffer;
      try {
        // The callbacks, which every browser has; the promise newer ones
        // also return rejects as well, and is not left unhandled.
        buffer = await new Promise((feito, falhou) => {
          const p = contexto.decodeAudioData(bytes, feito, falhou);
          if (p && p.catch) p.catch(() => {});
        });
      } catch (e) {
        this.indecifraveis.add(caminho);
        Camada.anota({ tipo: 'indecifravel', arquivo: caminho });
        return null;
      }
      const som = Camada.dados.lista.sons[caminho];
      // Left as decoded when the decoder trimmed it; otherwise the encoder's
      // and the decoder's delay come first (Chromium and Firefox keep them
      // for our files: 1105 samples, found against the WAVs).
      const sobra = buffer.duration - som.duracao;
      const atraso = sobra > 0.01 ? Math.min(sobra, som.atraso) : 0;
      const duracao = som.duracao;
      return { buffer, inicio: atraso, duracao: Math.min(duracao, buffer.duration - atraso) };
    });
  },
  // Sounds whose bytes came but that the browser could not decode.
  indecifraveis: new Set(),
  // A sample for every sound the site holds, at once: its decoding may
  // still be on its way (the menu's music on a first visit), and a play
  // asked meanwhile starts when it has come. One whose decoding is known to
  // fail is no sample, so the game names it as on the desktop; one that
  // fails while a load waits on it stays silent until the next load.
  async carrega(caminho) {
    if (!Camada.dados.lista.arquivos.includes(caminho) || this.indecifraveis.has(caminho)) return 0;
    const id = Camada.novoId();
    const a = { som: null, caminho };
    this.amostras.set(id, a);
    this.amostra(caminho).then((som) => {
      if (this.amostras.get(id) !== a) return;
      a.som = som;
      a.falhou = !som;
      const atual = this.atual;
      if (!atual || atual.amostra !== id || atual.fonte) return;
      if (som) {
        this.comeca(atual, a);
      } else {
        this.atual = null;
        this.ocioso();
      }
    });
    return id;
  },
  destroi(id) {
    if (this.atual && this.atual.amostra === id) this.para(this.atual.toque);
    this.amostras.delete(id);
  },
  toca(id, ganho, laco) {
    const a = this.amostras.get(id);
    if (!a || a.falhou || !this.contexto || this.reservadas < 1) return 0;
    if (this.atual) this.para(this.atual.toque);
    this.acorda();
    const atual = { toque: ++this.toques, fonte: null, amostra: id, laco, ganho };
    this.atual = atual;
    if (a.som) this.comeca(atual, a);
    return atual.toque;
  },
  comeca(atual, a) {
    const contexto = this.contexto;
    const fonte = contexto.createBufferSource();
    fonte.buffer = a.som.buffer;
    const volume = contexto.createGain();
    volume.gain.value = atual.ganho;
    fonte.connect(volume);
    volume.connect(this.saida);
    if (atual.laco) {
      fonte.loop = true;
      fonte.loopStart = a.som.inicio;
      fonte.loopEnd = a.som.inicio + a.som.duracao;
      fonte.start(0, a.som.inicio);
    } else {
      fonte.start(0, a.som.inicio, a.som.duracao);
    }
    fonte.onended = () => {
      if (this.atual && this.atual.fonte === fonte) {
        this.atual = null;
        this.ocioso();
      }
    };
    atual.fonte = fonte;
    Camada.anota({ tipo: 'som', arquivo: a.caminho, laco: !!atual.laco });
  },
  para(toque) {
    const atual = this.atual;
    if (!atual || atual.toque !== toque) return;
    this.atual = null;
    // One still waiting for its sound never sounded: nothing to stop.
    if (atual.fonte) {
      try { atual.fonte.stop(); } catch (e) { /* never started */ }
      atual.fonte.disconnect();
      if (atual.laco) Camada.anota({ tipo: 'parado' });
    }
    this.ocioso();
  },
  // Running again for the next sound: only once the page had a gesture
  // (before it the browser refuses) and while the tab is shown.
  acorda() {
    clearTimeout(this.dormir);
    this.dormir = null;
    const c = this.contexto;
    if (c && c.state === 'suspended' && this.ativado && !this.semSaida && !document.hidden) c.resume();
  },
  // The output's rate, which the default mixer and its voice take.
  frequencia() { return this.contexto ? this.contexto.sampleRate : 44100; },
  // The default mixer given a voice again, or taken from it.
  liga(ligada) {
    this.semSaida = !ligada;
    if (!ligada && this.contexto && this.contexto.state === 'running') this.contexto.suspend();
    if (ligada && this.atual) this.acorda();
  },
  // Nothing sounds: suspended after a while (two seconds: a game's next
  // tone comes sooner, and resuming would make it late), unless a sound
  // comes first.
  ocioso() {
    clearTimeout(this.dormir);
    this.dormir = setTimeout(() => {
      this.dormir = null;
      if (!this.atual && this.contexto && this.contexto.state === 'running') this.contexto.suspend();
    }, 2000);
  },
  // The first gesture: the browser now lets the context run, and the line
  // that asked for it has done its work (a device that never starts plays
  // silent).
  gesto() {
    if (!this.ativado) {
      this.ativado = true;
      Pagina.mudo();
      if (this.atual) this.acorda();
    }
  },
  // A press is coming (pointerdown): running by the time its sound starts.
  prepara() {
    if (this.ativado && this.contexto && this.contexto.state === 'suspended' && !document.hidden) {
      this.acorda();
      if (!this.atual) this.ocioso();
    }
  },
  escondida() {
    if (this.contexto && this.contexto.state === 'running') this.contexto.suspend();
  },
  mostrada() { if (this.atual) this.acorda(); },
  nivel() {
    if (!this.saida) return 0;
    const amostras = new Float32Array(this.saida.fftSize);
    this.saida.getFloatTimeDomainData(amostras);
    let soma = 0;
    for (const v of amostras) soma += v * v;
    return Math.sqrt(soma / amostras.length);
  },
  estado() { return this.contexto ? this.contexto.state : 'mudo'; },
};

// Made while the wasm is still on its way: making a context takes a phone
// tens of milliseconds, which the first menu picture would otherwise wait for.
Camada.audio.obtem();
