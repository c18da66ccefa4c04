// Runs every journey in one browser under node's test runner: a fresh
// browser per journey (its own profile, so IndexedDB starts empty), the
// site served once, and no uncaught error in the console of any journey.
'use strict';
const fs = require('node:fs');
const assert = require('node:assert/strict');
const { describe, test, before, after } = require('node:test');
const { abre, temporaria } = require('./navegadores.js');
const { serve } = require('./site.js');
const { jornadas } = require('../jornadas.js');

// Generous: the game's own times (a game start takes 11 s, a game over
// 12.5 s) on a machine shared with other builds.
const PRAZO = 240000;

module.exports = function corre(navegador) {
  describe(navegador, () => {
    let site;
    before(async () => { site = await serve(); });
    after(() => site && site.para());
    // The stand-in page has no web layer of its own to spoil files under.
    const substituto = process.env.CROMAVEL_SITE === 'substituto';
    for (const j of jornadas) {
      if (j.so && j.so !== navegador) continue;
      const pula = j.estraga && substituto ? 'the stand-in page' : false;
      test(j.nome, { timeout: PRAZO, skip: pula }, async (t) => {
        const op = { ...(j.op || {}) };
        const perfil = op.persistente ? temporaria('perfil') : null;
        if (perfil) op.perfil = perfil;
        // A journey on spoiled files has a site of its own.
        const seu = j.estraga ? await serve(j.estraga) : null;
        const abertos = [];
        const abreOutro = async () => {
          // A restart: the one before closes first, as a player's would.
          const antes = abertos[abertos.length - 1];
          if (antes) { await antes.fecha(); antes.fechado = true; }
          const n = await abre(navegador, op);
          abertos.push(n);
          return n;
        };
        try {
          const n = await abreOutro();
          await j.fn({ n, site: seu || site, abre: abreOutro });
          for (const a of abertos) assert.deepEqual(a.erros, [], 'errors in the console');
          // The game's warnings are no fault, but worth reading.
          for (const a of abertos) {
            for (const l of a.linhas) if (l.tipo === 'warn' || l.tipo === 'warning') t.diagnostic(`console.warn: ${l.texto}`);
          }
        } finally {
          for (const a of abertos) if (!a.fechado) await a.fecha().catch(() => {});
          if (perfil) fs.rmSync(perfil, { recursive: true, force: true });
          if (seu) await seu.para();
        }
      });
    }
  });
};
