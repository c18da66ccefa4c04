// The site's service worker: keeps one whole release of the game and serves
// it, so that the game starts and plays with no network at all.
//
// web/pwa/publica.py writes the two constants below: the release's version
// (a hash of every file's contents) and every file of the site with the
// SHA-256 of its contents. Everything else is the same for every release.
'use strict';

const VERSAO = '@VERSAO@';
const ARQUIVOS = [['@ARQUIVO@', '@INTEGRIDADE@']];

// One cache per release, named by the scope too: two copies of the game
// under two paths of one host keep apart.
const PREFIXO = 'cromavel ' + self.registration.scope + ' ';
const GUARDADO = PREFIXO + VERSAO;

// The page is kept under the scope's own address, the one a player opens:
// some hosts answer index.html with a redirect to it.
const PAGINA = new URL('./', self.location).href;
const endereco = (arquivo) => (arquivo === 'index.html' ? PAGINA : new URL(arquivo, self.location).href);

// A redirected response cannot answer a navigation: keep its body alone.
async function semRedirecao(resposta) {
  if (!resposta.redirected) return resposta;
  return new Response(await resposta.blob(), {status: resposta.status, headers: resposta.headers});
}

// All or nothing: every file, checked against its hash (so a host updated
// halfway through cannot hand over a mix of two releases), or no cache at
// all and the install fails, to be tried again at the next visit.
// 'no-cache' revalidates what the browser's HTTP cache holds, so the files
// the first visit already loaded cost a 304 each.
async function guardaTudo() {
  const cache = await caches.open(GUARDADO);
  try {
    await Promise.all(ARQUIVOS.map(async ([arquivo, integridade]) => {
      const resposta = await fetch(endereco(arquivo), {cache: 'no-cache', integrity: integridade});
      if (!resposta.ok) throw new Error(arquivo + ': HTTP ' + resposta.status);
      await cache.put(endereco(arquivo), await semRedirecao(resposta));
    }));
  } catch (erro) {
    await caches.delete(GUARDADO);
    throw erro;
  }
}

self.addEventListener('install', (evento) => evento.waitUntil(guardaTudo()));

// The releases before this one go: only once this one is active, so a game
// running on the old one kept its files to the end.
self.addEventListener('activate', (evento) => evento.waitUntil((async () => {
  for (const nome of await caches.keys())
    if (nome.startsWith(PREFIXO) && nome !== GUARDADO) await caches.delete(nome);
})()));

// A new release, installed whole, waits while a page runs on this one: no
// skipWaiting at install and no clients.claim, so files never change under
// a running game. It takes over at a navigation when no other page runs on
// this release: the installed app started again, or a reload of the only
// tab (the page says it is leaving, registra.js, before the browser asks
// for it again). The new worker is told to take over, and the page is asked
// for once more, now from it.
const SAINDO_VALE_MS = 5000;
const saindo = new Map();  // client id -> when it said it was leaving

self.addEventListener('message', (evento) => {
  if (evento.data === 'assume') self.skipWaiting();
  else if (evento.data === 'saindo' && evento.source) saindo.set(evento.source.id, Date.now());
});

async function outrasPaginas() {
  const agora = Date.now();
  const paginas = await self.clients.matchAll({type: 'window'});
  return paginas.filter((p) => !(agora - (saindo.get(p.id) || -Infinity) < SAINDO_VALE_MS)).length;
}

// Tells the waiting release to take over, without waiting for it: it takes
// over only once this worker has answered. The page answered meanwhile is an
// empty one that asks again a moment later, and says it is leaving too: if
// this worker should still be the one asked, it only answers the same again.
function passaANova() {
  const nova = self.registration.waiting;
  nova.postMessage('assume');
  return new Response(RECARREGA, {headers: {'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store'}});
}

const RECARREGA = `<!doctype html>
<meta charset="utf-8"><title>CROMAVEL</title>
<body style="background:#000"><script>
try { navigator.serviceWorker.controller.postMessage('saindo'); } catch (e) {}
setTimeout(() => location.reload(), 50);
</script>`;

async function responde(pedido) {
  const navegacao = pedido.mode === 'navigate';
  if (navegacao && self.registration.waiting && (await outrasPaginas()) === 0) return passaANova();
  const cache = await caches.open(GUARDADO);
  const guardada = navegacao ? await cache.match(PAGINA) : await cache.match(pedido);
  return guardada || fetch(pedido);
}

// Cache first, for the site's own files; anything else goes to the network
// untouched. A navigation inside the scope is always the page.
self.addEventListener('fetch', (evento) => {
  const pedido = evento.request;
  if (pedido.method !== 'GET' || !pedido.url.startsWith(self.registration.scope)) return;
  if (pedido.mode === 'navigate') {
    const caminho = new URL(pedido.url).pathname;
    const raiz = new URL(PAGINA).pathname;
    if (caminho !== raiz && caminho !== raiz + 'index.html') return;
  }
  evento.respondWith(responde(pedido));
});
