// The stand-in's offline copy: every file on install, then the copy first.
/* global self, caches, fetch */
const LISTA = ['./', 'index.html', 'substituto.js', 'tabuleiro.json', 'traduzidas.json'];
self.addEventListener('install', (e) => e.waitUntil((async () => {
  const t = await (await fetch('tabuleiro.json')).json();
  const c = await caches.open('substituto');
  const tr = await (await fetch('traduzidas.json')).json();
  await c.addAll([...LISTA, ...t.todos_os_arquivos, ...tr]);
  await self.skipWaiting();
})()));
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (e) => e.respondWith(
  caches.match(e.request, { ignoreSearch: true }).then((r) => r || fetch(e.request))));
