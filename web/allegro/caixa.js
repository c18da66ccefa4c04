// The message box: the page's <dialog id="caixa">, modal, its button
// focused; the game waits until it is closed.
Camada.caixa = {
  mostra(titulo, cabecalho, texto, botao) {
    const caixa = document.getElementById('caixa');
    if (!caixa || !caixa.showModal) return Promise.resolve(0);
    caixa.querySelector('.titulo').textContent = titulo;
    caixa.querySelector('h2').textContent = cabecalho;
    caixa.querySelector('p').textContent = texto;
    const b = caixa.querySelector('button');
    b.textContent = botao;
    caixa.returnValue = '';
    return new Promise((fechada) => {
      caixa.addEventListener('close', () => fechada(caixa.returnValue === 'ok' ? 1 : 0),
        { once: true });
      caixa.showModal();
      b.focus();
    });
  },
};
