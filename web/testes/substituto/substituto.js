// The stand-in's whole behaviour: menu, rules, reset box, a game with the
// same times and rules, the record in IndexedDB laid out as Emscripten's
// IDBFS lays it out, and the page's signals (console lines, window.cromavel).
'use strict';
/* global window, document, navigator, fetch, performance, Image, FontFace, AudioContext, indexedDB, TextEncoder, TextDecoder */
(async () => {
  const eventos = [];
  const regista = (e) => { eventos.push({ t: performance.now(), ...e }); if (eventos.length > 5000) eventos.shift(); };
  const t = await (await fetch('tabuleiro.json')).json();
  const A = t.arquivos; const B = t.botoes;
  const idioma = (navigator.languages || []).map((l) => l.slice(0, 2))
    .find((l) => ['pt', 'en', 'es', 'fr', 'de'].includes(l)) || 'pt';
  const traduzidas = await (await fetch('traduzidas.json')).json();
  if (navigator.serviceWorker) navigator.serviceWorker.register('sw.js');

  const tela = document.getElementById('tela'); const g = tela.getContext('2d');
  const carrega = (src) => new Promise((ok, falha) => {
    const i = new Image(); i.onload = () => ok(i); i.onerror = falha; i.src = src;
  });
  const figura = async (arquivo) => {
    const k = arquivo.lastIndexOf('/');
    const traduzida = `${arquivo.slice(0, k)}/${idioma}/${arquivo.slice(k + 1)}`;
    return carrega(traduzidas.includes(traduzida) ? traduzida : arquivo);
  };
  // Every picture decoded up front, so that a screen is drawn in one go and
  // no click slips in between a redraw and the queue's discard.
  const figuras = {};
  const todas = [...new Set([...t.todos_os_arquivos.filter((a) => a.startsWith('images/'))])];
  await Promise.all(todas.map(async (a) => { figuras[a] = await figura(a); }));
  const desenha = (arquivo, [x, y]) => g.drawImage(figuras[arquivo], Math.trunc(x), Math.trunc(y));
  const flip = () => regista({ tipo: 'quadro' });
  const fonte = new FontFace('cromavel', `url(${A.fonte})`);
  document.fonts.add(await fonte.load());

  // Sound: one voice at a time, as the game reserves one sample instance.
  const ac = new AudioContext(); const analisador = ac.createAnalyser();
  analisador.connect(ac.destination);
  let ligado = false;
  ac.onstatechange = () => {
    if (ac.state === 'running') { ligado = true; console.info('cromavel: som ligado'); document.getElementById('aviso-som').hidden = true; }
    if (ac.state === 'suspended' && ligado) console.info('cromavel: som suspenso');
  };
  const amostras = {};
  const amostra = async (a) => { amostras[a] = amostras[a] || await ac.decodeAudioData(await (await fetch(a)).arrayBuffer()); return amostras[a]; };
  await Promise.all(t.todos_os_arquivos.filter((a) => a.startsWith('sounds/')).map(amostra));
  let voz = null;
  const toca = async (arquivo, ganho, laco) => {
    const b = await amostra(arquivo);
    if (voz) return null;
    const s = ac.createBufferSource(); const gn = ac.createGain();
    s.buffer = b; s.loop = laco; gn.gain.value = ganho;
    s.connect(gn).connect(analisador);
    s.onended = () => { if (voz === s) voz = null; };
    s.start(); voz = s;
    regista({ tipo: 'som', arquivo, laco });
    return s;
  };
  const para = (s) => { if (s) { s.stop(); if (voz === s) voz = null; if (s.loop) regista({ tipo: 'parado' }); } };
  const buf = new Float32Array(2048);
  window.cromavel = {
    eventos,
    nivel() { analisador.getFloatTimeDomainData(buf); let q = 0; for (const v of buf) q += v * v; return Math.sqrt(q / buf.length); },
    estadoDoSom: () => ac.state,
  };

  // Releases, mapped to board pixels; the first one anywhere wakes the sound.
  const fila = []; let acorda = null;
  document.addEventListener('pointerup', () => { if (ac.state !== 'running') ac.resume(); }, true);
  tela.addEventListener('pointerup', (e) => {
    const r = tela.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * 800 / r.width); const y = Math.floor((e.clientY - r.top) * 600 / r.height);
    regista({ tipo: 'soltura', x, y }); fila.push({ x, y });
    if (acorda) acorda();
  });
  tela.addEventListener('contextmenu', (e) => e.preventDefault());
  const proxima = () => (fila.length ? Promise.resolve(fila.shift())
    : new Promise((ok) => { acorda = () => { acorda = null; ok(fila.shift()); }; }));
  const em = (p, r) => p.x >= r[0] && p.x <= r[2] && p.y >= r[1] && p.y <= r[3];
  const dorme = (s) => new Promise((ok) => setTimeout(ok, s * 1000));

  // The record, where IDBFS keeps a file.
  const banco = () => new Promise((ok, falha) => {
    const q = indexedDB.open('/recordes', 21);
    q.onupgradeneeded = () => q.result.createObjectStore('FILE_DATA');
    q.onsuccess = () => ok(q.result); q.onerror = falha;
  });
  const CHAVE = `/${A.recorde}`;
  const grava = async (n) => {
    const db = await banco(); const tx = db.transaction('FILE_DATA', 'readwrite');
    tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: new TextEncoder().encode(String(n)) }, CHAVE);
    await new Promise((ok) => { tx.oncomplete = ok; });
    db.close(); console.info('cromavel: recorde guardado');
  };
  const le = async () => {
    const db = await banco(); const q = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(CHAVE);
    const v = await new Promise((ok) => { q.onsuccess = () => ok(q.result); });
    db.close();
    if (!v) { await grava(0); return 0; }
    return parseInt(new TextDecoder().decode(v.contents), 10) || 0;
  };

  const desenhaTabuleiro = (acerto, recorde) => {
    desenha(A.fundo_tabuleiro, [0, 0]); desenha(B.voltar.imagem, B.voltar.desenho);
    for (const c of t.ordem_pads) desenha(t.pads[c].imagem, t.pads[c].desenho);
    const p = t.placar; g.font = `${p.tamanho}px cromavel`; g.fillStyle = '#fff'; g.textAlign = 'right'; g.textBaseline = 'top';
    g.fillText('Recorde', ...p.rotulo_recorde); g.fillText(String(recorde), ...p.valor_recorde);
    g.fillText('Pontos', ...p.rotulo_pontos); g.fillText(String(acerto), ...p.valor_pontos);
    flip();
  };
  const desenhaInicio = () => {
    desenha(A.fundo_menu, [0, 0]);
    for (const b of ['novo_jogo', 'regras', 'sair', 'reiniciar_recorde']) desenha(B[b].imagem, B[b].desenho);
    flip();
  };
  const luz = (c) => { desenha(A.claro, t.pads[c].luz); flip(); };

  const regras = async () => {
    desenha(A.fundo_regras, [0, 0]); desenha(B.voltar.imagem, B.voltar.desenho); flip();
    for (;;) if (em(await proxima(), B.voltar.alvo)) return;
  };

  const jogo = async () => {
    let recorde = await le(); let acerto = 0;
    desenha(A.fundo_menu, [0, 0]);
    for (const d of t.dificuldades) desenha(d.imagem, d.desenho);
    flip(); fila.length = 0;
    let tempo = null;
    while (tempo === null) { const p = await proxima(); const d = t.dificuldades.find((x) => em(p, x.alvo)); if (d) tempo = d.tempo; }
    desenha(A.loading, [0, 0]); flip();
    const bola = figuras[A.loading_bola];
    for (let x = t.bola.x_inicial + 1; x <= t.bola.x_final; x++) { g.drawImage(bola, x, t.bola.y); flip(); await dorme(t.bola.passo); }
    desenhaTabuleiro(acerto, recorde); await dorme(0.5);
    for (let n = t.contagem.inicial; n > 0; n--) {
      desenhaTabuleiro(acerto, recorde);
      g.font = `${t.contagem.tamanho}px cromavel`; g.fillStyle = '#0f0'; g.textAlign = 'center';
      g.fillText(String(n), ...t.contagem.posicao); flip();
      toca(A.som_contagem, 1, false); await dorme(1.2);
    }
    desenhaTabuleiro(acerto, recorde); fila.length = 0;
    const seq = [];
    for (let rodada = 1; ; rodada++) {
      seq.push(Math.floor(Math.random() * 4));
      if (rodada % 5 === 0) seq.shift();
      await dorme(0.6);
      const desde = fila.length;
      for (const c of seq) {
        luz(c); toca(t.pads[c].som, t.pads[c].ganho, false); await dorme(tempo);
        desenhaTabuleiro(acerto, recorde); await dorme(tempo);
        if (fila.slice(desde).some((p) => em(p, B.voltar.alvo))) return;
      }
      for (const cor of seq) {
        let pad;
        for (;;) {
          const p = await proxima();
          if (em(p, B.voltar.alvo)) return;
          pad = t.ordem_pads.map((c) => t.pads[c]).find((x) => em(p, x.alvo));
          if (pad) break;
        }
        luz(pad.cor); const s = await toca(pad.som, pad.ganho, false); await dorme(tempo);
        desenhaTabuleiro(acerto, recorde); para(s); fila.length = 0;
        if (pad.cor !== cor) {
          desenha(A.gameover, t.gameover); flip();
          toca(A.som_gameover, 1, false); await dorme(12.5);
          return;
        }
        acerto++;
        if (acerto > recorde) { recorde = acerto; await grava(recorde); }
        desenhaTabuleiro(acerto, recorde);
      }
      if (fila.some((p) => em(p, B.voltar.alvo))) return;
      fila.length = 0;
    }
  };

  const caixa = document.getElementById('caixa');
  const mostraCaixa = (titulo, cabeca, texto) => new Promise((ok) => {
    caixa.querySelector('strong').textContent = titulo; caixa.querySelector('h2').textContent = cabeca;
    caixa.querySelector('p').textContent = texto;
    caixa.querySelector('button').onclick = () => caixa.close();
    caixa.addEventListener('close', ok, { once: true }); caixa.showModal();
  });

  let musica = await toca(A.musica, 1, true);
  desenhaInicio(); console.info('cromavel: pronto');
  for (;;) {
    const p = await proxima();
    if (em(p, B.sair.alvo)) break;
    const tela2 = em(p, B.novo_jogo.alvo) ? jogo : em(p, B.regras.alvo) ? regras : null;
    if (tela2) {
      para(musica); await tela2(); desenhaInicio(); musica = await toca(A.musica, 1, true); fila.length = 0;
    } else if (em(p, B.reiniciar_recorde.alvo)) {
      await grava(0); await mostraCaixa('Recorde Zerado', 'Novo Recorde!', 'Atencao seu recorde foi zerado.');
    }
  }
  para(musica); tela.hidden = true; document.getElementById('fim').hidden = false; console.info('cromavel: fim');
})();
