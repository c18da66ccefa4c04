// Registers the site's service worker (sw.js, beside this page), which keeps
// the whole game for playing offline. Where there are no service workers
// (plain http on a host other than localhost, some private modes) or the
// browser refuses one, the game simply plays online: nothing is said.
//
// The worker downloads every file of the site. It is registered once the
// menu is drawn (the page's own "cromavel: pronto" line), so that on a
// phone's slow network it never shares the link with what the menu needs.
'use strict';
(() => {
  let registrado = false;
  const registra = () => {
    if (registrado) return;
    registrado = true;
    try {
      if (!window.isSecureContext || !('serviceWorker' in navigator)) return;
      navigator.serviceWorker.register('sw.js').catch(() => {});
    } catch (e) {
      // Firefox throws on merely reading navigator.serviceWorker where
      // storage is refused.
    }
  };
  // A reload of the only tab may take a new release the worker keeps
  // waiting: it needs to know that this page is going.
  window.addEventListener('beforeunload', () => {
    try {
      const atual = navigator.serviceWorker && navigator.serviceWorker.controller;
      if (atual) atual.postMessage('saindo');
    } catch (e) {
      // No service workers here: nothing to tell.
    }
  });
  const PRONTO = 'cromavel: pronto';
  const info = console.info;
  console.info = function (...partes) {
    info.apply(console, partes);
    if (partes[0] === PRONTO) setTimeout(registra);
  };
  // A page that never draws its menu (a fault) still gets the worker,
  // late: the next visit is then served from the kept copy.
  const tarde = () => setTimeout(registra, 10000);
  if (document.readyState === 'complete') tarde();
  else window.addEventListener('load', tarde, {once: true});
})();
