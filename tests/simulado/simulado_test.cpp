// Self-test of the simulated Allegro: the rig every screen test stands on.
#include "simulado.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_native_dialog.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sim::Tipo;

// Fixture that only resets the simulator before a test. Unlike sim::Teste it has no misuse check
// in TearDown, because SemVozOToqueParaNoTempoEContinuaComAVozNova ends with an error recorded on
// purpose; a test that expects a clean error list has to assert sim::semErros() itself.
class Simulado : public ::testing::Test {
protected:
    void SetUp() override { sim::reinicia(); }
};

// Makes a queue that hears the mouse and hands it to the caller, who must destroy it. The mouse
// has to be installed first: until then al_get_mouse_event_source() is NULL, and registering a
// NULL source is recorded as misuse.
ALLEGRO_EVENT_QUEUE* filaDoMouse() {
    ALLEGRO_EVENT_QUEUE* fila = al_create_event_queue();
    al_register_event_source(fila, al_get_mouse_event_source());
    return fila;
}

// Takes events until the queue reports none, oldest first, without waiting or moving the clock.
// The reads are Allegro calls like others, so an event already due arrives through them, and a
// step scripted with naLeitura() could happen here.
std::vector<ALLEGRO_EVENT> esvazia(ALLEGRO_EVENT_QUEUE* fila) {
    std::vector<ALLEGRO_EVENT> lidos;
    ALLEGRO_EVENT ev;
    while (al_get_next_event(fila, &ev)) lidos.push_back(ev);
    return lidos;
}

// Follows one script through four queues: one registered in time, one destroyed before delivery,
// one registered too late and one never registered to the mouse.
TEST_F(Simulado, EventoChegaSoAsFilasRegistradasNoSeuInstante) {
    EXPECT_EQ(al_get_mouse_event_source(), nullptr);  // mouse not installed yet
    ASSERT_TRUE(al_install_mouse());
    ASSERT_NE(al_get_mouse_event_source(), nullptr);

    ALLEGRO_EVENT_QUEUE* antes = filaDoMouse();
    ALLEGRO_EVENT_QUEUE* destruida = filaDoMouse();
    ALLEGRO_EVENT_QUEUE* semMouse = al_create_event_queue();
    // The click is two events, the press at 1.0 and the release at 1.0 + DURACAO_CLIQUE = 1.01, so
    // the move scripted next for 1.0 has to land between them.
    sim::clique(1.0, 30, 40, 2);
    sim::move(1.0, 31, 41);  // same time as the press: script order holds
    sim::pressiona(5.0, 7, 8);
    // Destroyed while the events are still pending, so a delivery that kept a list of queues from
    // scripting time would write to a dead one.
    al_destroy_event_queue(destruida);

    al_rest(0.5);
    EXPECT_TRUE(al_is_event_queue_empty(antes)) << "nothing is due before t=1";
    // Takes the clock from 0.5 to 1.5, past 1.0 and 1.01, so the three events are handed out
    // during this rest, before `depois` exists.
    al_rest(1.0);
    ALLEGRO_EVENT_QUEUE* depois = filaDoMouse();
    EXPECT_TRUE(al_is_event_queue_empty(depois)) << "a later queue never sees an earlier event";
    EXPECT_TRUE(al_is_event_queue_empty(semMouse));

    std::vector<ALLEGRO_EVENT> lidos = esvazia(antes);
    ASSERT_EQ(lidos.size(), 3u);
    const ALLEGRO_EVENT_TYPE ordem[] = {ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, ALLEGRO_EVENT_MOUSE_AXES,
                                        ALLEGRO_EVENT_MOUSE_BUTTON_UP};
    const double instantes[] = {1.0, 1.0, 1.0 + sim::DURACAO_CLIQUE};
    for (size_t i = 0; i < lidos.size(); ++i) {
        EXPECT_EQ(lidos[i].type, ordem[i]) << i;
        // The stamp is the scripted time, not the 1.5 at which the rest ended or the moment the
        // event was read.
        EXPECT_DOUBLE_EQ(lidos[i].any.timestamp, instantes[i]) << i;
        EXPECT_EQ(lidos[i].any.source, al_get_mouse_event_source()) << i;
    }
    EXPECT_EQ(lidos[0].mouse.x, 30);
    EXPECT_EQ(lidos[0].mouse.y, 40);
    EXPECT_EQ(lidos[0].mouse.button, 2u);

    // Both live queues get the later press; an unregistered source loses it.
    al_unregister_event_source(depois, al_get_mouse_event_source());
    // From 1.5 to 11.5, past the press scripted for 5.0. Only `antes` is still registered, so it
    // gets that one event and `depois` stays empty.
    al_rest(10);
    EXPECT_EQ(esvazia(antes).size(), 1u);
    EXPECT_TRUE(esvazia(depois).empty());
    EXPECT_EQ(sim::pendentes(), 0u);

    // An event already due reaches the queue at the next call, with no wait.
    sim::solta(sim::agora(), 9, 9);
    EXPECT_FALSE(al_is_event_queue_empty(antes));

    al_destroy_event_queue(antes);
    al_destroy_event_queue(depois);
    al_destroy_event_queue(semMouse);
    EXPECT_TRUE(sim::semErros());
    EXPECT_TRUE(sim::semVazamentos());
}

// Steps: one at a time, each at the first call after the step before that
// meets its moment, whatever the clock says.
TEST_F(Simulado, PassoChegaNoMomentoDoCodigoUmDepoisDoOutro) {
    al_install_mouse();
    ALLEGRO_EVENT_QUEUE* fila = filaDoMouse();
    sim::clique(sim::naEspera(), 10, 20);
    sim::solta(sim::junto(), 11, 21, 3);
    sim::solta(sim::naEspera(), 12, 22);
    sim::solta(sim::naPausa(0.25), 13, 23);
    sim::solta(sim::noDesenho("images/b.png"), 14, 24);
    // Five steps, not six events: a click scripted on a moment is one step, though it delivers
    // both a press and a release.
    EXPECT_EQ(sim::pendentes(), 5u);
    ALLEGRO_EVENT ev;

    EXPECT_TRUE(al_is_event_queue_empty(fila)) << "a read is not a wait";
    // A rest cannot satisfy naEspera(), however long. The steps behind the first stay blocked too,
    // since a step is armed only once the one before it has happened.
    al_rest(100);
    EXPECT_TRUE(al_is_event_queue_empty(fila)) << "nor is the clock";
    // The queue is empty, so this wait is the first step's moment. The press and release are
    // delivered before the wait does its work, junto() adds the second step's release in the same
    // call, and the wait then takes only the press.
    EXPECT_TRUE(al_wait_for_event_timed(fila, &ev, 1.0f));
    EXPECT_EQ(sim::agora(), 100.0) << "the wait ended at once";
    EXPECT_EQ(ev.type, ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);
    EXPECT_EQ(ev.mouse.x, 10);
    EXPECT_DOUBLE_EQ(ev.any.timestamp, 100.0);
    std::vector<ALLEGRO_EVENT> juntos = esvazia(fila);
    ASSERT_EQ(juntos.size(), 2u) << "the release of the click, and the step with it";
    EXPECT_EQ(juntos[0].type, ALLEGRO_EVENT_MOUSE_BUTTON_UP);
    EXPECT_EQ(juntos[0].mouse.x, 10);
    EXPECT_EQ(juntos[1].mouse.x, 11);
    EXPECT_EQ(juntos[1].mouse.button, 3u);

    // The third step was armed in that wait: the next one is its moment.
    EXPECT_TRUE(al_wait_for_event_timed(fila, &ev, 1.0f));
    // Had the step happened in the earlier wait, its event would have come out of esvazia() as a
    // third one.
    EXPECT_EQ(ev.mouse.x, 12);

    al_rest(0.5);
    EXPECT_TRUE(al_is_event_queue_empty(fila)) << "a rest of another length";
    // Matches naPausa(0.25), where the 0.5 before it did not: with no `folga` given, the length
    // must agree to a microsecond.
    al_rest(0.25);
    ASSERT_FALSE(al_is_event_queue_empty(fila));
    // The event is already queued, so this wait returns at once and only takes it.
    al_wait_for_event(fila, &ev);
    EXPECT_EQ(ev.mouse.x, 13);

    ALLEGRO_BITMAP* a = al_load_bitmap("images/a.png");
    ALLEGRO_BITMAP* b = al_load_bitmap("images/b.png");
    al_draw_bitmap(a, 0, 0, 0);
    EXPECT_TRUE(al_is_event_queue_empty(fila)) << "another picture";
    al_draw_bitmap(b, 0, 0, 0);
    // The fourth picture step fires on the draw of b.png, matched by the file the bitmap was
    // loaded from and not by its handle or position.
    EXPECT_EQ(esvazia(fila).size(), 1u);
    EXPECT_EQ(sim::pendentes(), 0u);

    al_destroy_bitmap(a);
    al_destroy_bitmap(b);
    al_destroy_event_queue(fila);
    EXPECT_TRUE(sim::semErros());
}

// Shows how emFilaNova() tells queues apart: a queue counts as new only if it was created after
// the step was armed, which may happen during that queue's own creation.
TEST_F(Simulado, PassoNumaFilaNovaOuAntesDelaExistir) {
    al_install_mouse();
    ALLEGRO_EVENT_QUEUE* velha = filaDoMouse();
    sim::solta(sim::naCriacaoDeFila(), 1, 1);
    sim::solta(sim::naLeitura().emFilaNova(), 2, 2);
    sim::solta(sim::naEspera().emFilaNova(), 3, 3);

    // The first step happens inside this creation, before the queue exists, so its event at (1, 1)
    // goes to `velha` alone. That also arms the second step, and `nova`, finished afterwards,
    // counts as new for it.
    ALLEGRO_EVENT_QUEUE* nova = filaDoMouse();
    ALLEGRO_EVENT ev;
    ASSERT_TRUE(al_get_next_event(velha, &ev));
    EXPECT_EQ(ev.mouse.x, 1);
    EXPECT_TRUE(al_is_event_queue_empty(velha)) << "a read of an older queue is not the moment";
    // This read is the second step's moment: its event is delivered before the read looks at the
    // queue, so the same call already returns it.
    ASSERT_TRUE(al_get_next_event(nova, &ev));
    EXPECT_EQ(ev.mouse.x, 2) << "the release made before the queue existed never reached it";
    EXPECT_EQ(esvazia(velha).size(), 1u) << "yet every queue of the mouse gets the step's";

    // The third step was armed by the read of `nova` above, which makes `nova` too old for it. The
    // wait is on an empty queue and still does not trigger the step, so it runs out its half
    // second.
    EXPECT_FALSE(al_wait_for_event_timed(nova, &ev, 0.5f)) << "no queue made since the step before";
    ALLEGRO_EVENT_QUEUE* terceira = filaDoMouse();
    // Created after the step was armed and still empty, so both conditions of
    // naEspera().emFilaNova() hold. An untimed wait would throw here if the step did not fire, as
    // nothing else is scripted.
    al_wait_for_event(terceira, &ev);
    EXPECT_EQ(ev.mouse.x, 3);

    for (ALLEGRO_EVENT_QUEUE* q : {velha, nova, terceira}) al_destroy_event_queue(q);
    EXPECT_TRUE(sim::semErros());
}

TEST_F(Simulado, InterrompeParaOCodigoNaqueleMomento) {
    // Two identical moments in a row need two rests: deixaPassar uses up the first without any
    // event, and only then is the interruption armed for the second.
    sim::deixaPassar(sim::naPausa(1));
    sim::interrompe(sim::naPausa(1));
    al_rest(1);
    EXPECT_EQ(sim::pendentes(), 1u);
    // The exception comes before the call does its work, which is why the clock stays at 1.0 and
    // the log holds a single PAUSA.
    EXPECT_THROW(al_rest(1), std::runtime_error);
    EXPECT_EQ(sim::agora(), 1.0) << "the interrupted rest never ran";
    EXPECT_EQ(sim::pausas().size(), 1u);
    EXPECT_THROW(al_flip_display(), std::runtime_error) << "nor does anything after it";
}

TEST_F(Simulado, NumaTelaComRefrescoOFlipEsperaOProximo) {
    sim::refresco(0.01);
    // Rows share one running clock and must stay in this order. With a period of 0.01: 0 goes to
    // 0.01, then 0.02; a rest to 0.024 flips at 0.03; a rest to 0.043 flips at 0.05.
    const struct {
        const char* nome;
        double pausa;  // rested before the flip
        double depois;
    } passos[] = {{"from 0, the next refresh", 0, 0.01},
                  {"right after one, the one after", 0, 0.02},
                  {"within a refresh, its end", 0.004, 0.03},
                  {"a rest past a refresh, the next", 0.013, 0.05}};
    for (const auto& p : passos) {
        if (p.pausa > 0) al_rest(p.pausa);
        al_flip_display();
        // Compared with a tolerance because the multiples of 0.01 and the rests are not exact in
        // binary.
        EXPECT_NEAR(sim::agora(), p.depois, 1e-9) << p.nome;
    }
    sim::refresco(0);
    al_flip_display();
    EXPECT_NEAR(sim::agora(), 0.05 + sim::PASSO_QUADRO, 1e-9) << "without one, a fixed step";
}

TEST_F(Simulado, RelogioAndaSoPorPausaQuadroEEspera) {
    al_install_mouse();
    ALLEGRO_EVENT_QUEUE* fila = filaDoMouse();
    ALLEGRO_EVENT outro = {};
    // No queue is registered to this source, so its event at 3.0 is there to be ignored: a wait on
    // `fila` must neither return it nor end when the clock passes it.
    ALLEGRO_EVENT_SOURCE alheia = {};
    outro.any.type = 1024;
    outro.any.source = &alheia;
    sim::evento(3.0, outro);  // never reaches `fila`
    sim::clique(5.0, 1, 1);
    ALLEGRO_EVENT ev;

    // The rows are one timeline, each starting from the clock the last one left: 0, 0.25, 0.251,
    // 1.251, 5.0, 6.0. Reordering or adding a row changes the expected times of the rows after it.
    struct Passo {
        const char* nome;
        std::function<bool()> faz;  // what a wait returned, true otherwise
        double relogio;
        bool resultado;
    } passos[] = {
        {"al_get_time", [] { return al_get_time() == 0.0; }, 0.0, true},
        {"al_rest",
         [] {
             al_rest(0.25);
             return true;
         },
         0.25, true},
        {"al_flip_display",
         [] {
             al_flip_display();
             return true;
         },
         0.25 + sim::PASSO_QUADRO, true},
        {"timed wait runs out", [&] { return al_wait_for_event_timed(fila, &ev, 1.0f); },
         1.25 + sim::PASSO_QUADRO, false},
        {"timed wait ends at the press", [&] { return al_wait_for_event_timed(fila, &ev, 100.0f); },
         5.0, true},
        {"queued release: no wait",
         [&] {
             // The press was taken at 5.0 and the release is due at 5.01, so this rest to 6.0
             // leaves it queued. The wait then returns it with the clock still at 6.0, using none
             // of its 9 seconds.
             al_rest(1);
             return al_wait_for_event_timed(fila, &ev, 9.0f);
         },
         6.0, true},
    };
    for (const Passo& p : passos) {
        EXPECT_EQ(p.faz(), p.resultado) << p.nome;
        EXPECT_NEAR(sim::agora(), p.relogio, 1e-6) << p.nome;
        EXPECT_NEAR(al_get_time(), sim::agora(), 1e-12) << p.nome;
    }

    sim::pressiona(8.0, 2, 2);
    al_wait_for_event(fila, &ev);
    EXPECT_EQ(sim::agora(), 8.0) << "an untimed wait jumps to the next event for its queue";
    EXPECT_EQ(ev.type, ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);

    // The script is used up and the queue is empty, so an untimed wait could not end; the
    // simulator throws where the real call would block.
    EXPECT_THROW(al_wait_for_event(fila, &ev), std::runtime_error) << "nothing left will ever come";
    al_destroy_event_queue(fila);
}

// Two kinds of endless loop need two guards: one that moves the clock is stopped by the time
// limit, and one that leaves it still by the call limit.
TEST_F(Simulado, TelaQueNuncaTerminaFalhaEmVezDeTravar) {
    // At PASSO_QUADRO a flip, 60 seconds is about 60,000 flips, well below LIMITE_REGISTRO, so it
    // is the time limit that ends the loop.
    sim::limiteTempo(60);
    EXPECT_THROW(
        {
            for (;;) al_flip_display();
        },
        std::runtime_error);
    // The guard throws instead of letting the clock pass the limit, so the time never reads more
    // than 60.
    EXPECT_LE(sim::agora(), 60.0);

    sim::reinicia();
    // Looking at an empty queue takes no virtual time, so the time limit would never be reached in
    // this loop; only the count of calls made with the clock stopped ends it.
    sim::limiteChamadas(1000);
    ALLEGRO_EVENT_QUEUE* fila = al_create_event_queue();
    EXPECT_THROW(
        {
            while (al_is_event_queue_empty(fila)) {}
        },
        std::runtime_error);
    al_destroy_event_queue(fila);
    EXPECT_TRUE(sim::semErros());
}

TEST_F(Simulado, MauUsoViraErroEVazamentoAparece) {
    al_install_system(ALLEGRO_VERSION_INT, nullptr);
    ALLEGRO_FONT* fonte = al_load_font("fonts/times.ttf", 25, 0);
    ALLEGRO_SAMPLE* som = al_load_sample("sounds/azul.wav");

    // A misuse and a piece of the message it must record. The rows share one simulator state and
    // run in order, so what a row leaves behind, such as the missing target below, is seen by the
    // rows after it.
    struct Caso {
        const char* nome;
        std::function<void()> faz;
        const char* trecho;  // expected in the one error it leaves
    } casos[] = {
        {"double release",
         [] {
             ALLEGRO_BITMAP* b = al_load_bitmap("a.png");
             al_destroy_bitmap(b);
             al_destroy_bitmap(b);
         },
         "after release"},
        {"draw after release",
         [] {
             ALLEGRO_BITMAP* b = al_load_bitmap("a.png");
             al_destroy_bitmap(b);
             al_draw_bitmap(b, 0, 0, 0);
         },
         "after release"},
        {"NULL draw", [] { al_draw_bitmap(nullptr, 0, 0, 0); }, "NULL bitmap"},
        {"NULL font", [] { al_draw_text(nullptr, al_map_rgb(0, 0, 0), 0, 0, 0, "x"); },
         "NULL font"},
        {"NULL text", [&] { al_draw_text(fonte, al_map_rgb(0, 0, 0), 0, 0, 0, nullptr); },
         "NULL text"},
        {"NULL play", [] { al_play_sample(nullptr, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr); },
         "NULL sample"},
        {"NULL source",
         [] {
             ALLEGRO_EVENT_QUEUE* q = al_create_event_queue();
             al_register_event_source(q, nullptr);
             al_destroy_event_queue(q);
         },
         "NULL event source"},
        {"NULL queue release", [] { al_destroy_event_queue(nullptr); }, "NULL event queue"},
        {"reserve without audio", [] { al_reserve_samples(1); }, "audio is not installed"},
        {"back buffer release", [] { al_destroy_bitmap(al_get_target_bitmap()); }, "back buffer"},
        {"draw with no target",
         [] {
             // Destroying the bitmap while it is the target leaves no target, for this clear and
             // for later rows. The back buffer release row must stay above this one: with no
             // target, al_get_target_bitmap() would give NULL, whose release is allowed and
             // records nothing.
             ALLEGRO_BITMAP* b = al_create_bitmap(8, 8);
             al_set_target_bitmap(b);
             al_destroy_bitmap(b);
             al_clear_to_color(al_map_rgb(0, 0, 0));
         },
         "no target"},
        {"failed play id",
         [&] {
             // No samples were ever reserved in this test, so the play has no instance to sound on
             // and the id it was given names no sound to stop.
             ALLEGRO_SAMPLE_ID id;
             al_play_sample(som, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, &id);
             al_stop_sample(&id);
         },
         "failed"},
        {"unlocking what is not locked",
         [] {
             ALLEGRO_BITMAP* b = al_create_bitmap(8, 8);
             al_unlock_bitmap(b);
             al_destroy_bitmap(b);
         },
         "not locked"},
        {"drawing onto a locked bitmap",
         [] {
             ALLEGRO_BITMAP* b = al_create_bitmap(8, 8);
             // Sets its own target, which it needs since an earlier row left none; otherwise the
             // clear would be reported for the missing target and not for the lock.
             al_set_target_bitmap(b);
             al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
             al_clear_to_color(al_map_rgb(0, 0, 0));
             al_unlock_bitmap(b);
             al_destroy_bitmap(b);
         },
         "locked"},
        {"reading outside the locked region",
         [] {
             ALLEGRO_BITMAP* b = al_create_bitmap(8, 8);
             // Locks only row 2, the full 8 pixels wide. The read at (3, 3) is inside the bitmap
             // but one row below the region.
             al_lock_bitmap_region(b, 0, 2, 8, 1, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
             al_get_pixel(b, 3, 3);
             al_unlock_bitmap(b);
             al_destroy_bitmap(b);
         },
         "outside the locked region"},
    };
    for (const Caso& c : casos) {
        // Errors pile up from row to row, so the count before a row is the index of the first
        // error that row records. The ASSERT below guards the indexing that follows it.
        size_t antes = sim::erros().size();
        c.faz();
        ASSERT_GE(sim::erros().size(), antes + 1) << c.nome;
        EXPECT_NE(sim::erros()[antes].find(c.trecho), std::string::npos)
            << c.nome << ": " << sim::erros()[antes];
    }
    // Clears the errors recorded on purpose and forgets all handles, `fonte` and `som` among them.
    // They were never released, so without this the leak checks below would count them; they must
    // not be used after this point.
    sim::reinicia();

    // What the manual allows is no error.
    al_destroy_bitmap(nullptr);
    al_destroy_font(nullptr);
    al_set_target_bitmap(nullptr);
    EXPECT_TRUE(sim::semErros());

    ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
    ALLEGRO_BITMAP* quadro = al_create_bitmap(800, 600);
    ALLEGRO_BITMAP* fundo = al_load_bitmap("images/fundo1.jpg");
    ALLEGRO_FONT* f = al_load_font("fonts/times.ttf", 25, 0);
    al_destroy_font(f);
    EXPECT_FALSE(sim::semVazamentos());
    // Leaving out the display and the created frame bitmap leaves just the loaded image. The full
    // count of 3 adds those two; the font is already released.
    std::vector<sim::Vivo> vivos = sim::vivos(false);
    ASSERT_EQ(vivos.size(), 1u);
    EXPECT_EQ(vivos[0].arquivo, "images/fundo1.jpg");
    EXPECT_EQ(sim::vivos().size(), 3u);
    // The created frame and the loaded picture. The back buffer, though a bitmap, is not counted
    // as a live handle.
    EXPECT_EQ(sim::vivosDe(sim::Recurso::IMAGEM), 2);
    al_destroy_bitmap(fundo);
    al_destroy_bitmap(quadro);
    al_destroy_display(tela);
    EXPECT_TRUE(sim::semVazamentos());
    EXPECT_TRUE(sim::semErros());
}

TEST_F(Simulado, FalhasInjetadas) {
    // One way to make a call fail and a check that the call works. Running the check both before
    // and after the injection proves that the failure comes from the injection and not from a call
    // that never worked.
    struct Caso {
        const char* nome;
        std::function<void()> injeta;
        std::function<bool()> funciona;
    } casos[] = {
        {"file", [] { sim::falhaArquivo("images/claro.png"); },
         [] {
             ALLEGRO_BITMAP* b = al_load_bitmap("images/claro.png");
             al_destroy_bitmap(b);
             return b != nullptr;
         }},
        {"system", [] { sim::falhaSistema(); }, [] { return al_init(); }},
        {"display", [] { sim::falhaTela(); },
         [] {
             ALLEGRO_DISPLAY* d = al_create_display(800, 600);
             // Releasing a NULL display is recorded as misuse and would trip the semErros() check
             // in the loop, so the guard is needed here and for the queue below. The bitmap row
             // can do without it, as releasing a NULL bitmap is allowed.
             if (d) al_destroy_display(d);
             return d != nullptr;
         }},
        {"audio", [] { sim::falhaAudio(); },
         [] { return al_install_audio() && al_is_audio_installed(); }},
        {"queue", [] { sim::falhaFila(); },
         [] {
             ALLEGRO_EVENT_QUEUE* q = al_create_event_queue();
             if (q) al_destroy_event_queue(q);
             return q != nullptr;
         }},
        {"mouse", [] { sim::falhaMouse(); },
         [] { return al_install_mouse() && al_get_mouse_event_source(); }},
    };
    for (const Caso& c : casos) {
        // Reset on both sides of the pair, since an injected failure stays until reinicia and
        // would otherwise carry over into the next row.
        sim::reinicia();
        EXPECT_TRUE(c.funciona()) << c.nome << " works by default";
        sim::reinicia();
        c.injeta();
        EXPECT_FALSE(c.funciona()) << c.nome << " fails when told to";
        EXPECT_TRUE(sim::semErros()) << c.nome;
    }

    sim::reinicia();
    // The second argument lets that many creations through first, so failure can be aimed at a
    // queue created later on: here 0 and 1 succeed, 2 and 3 fail.
    sim::falhaFila(true, 2);
    std::vector<ALLEGRO_EVENT_QUEUE*> filas(4);
    for (ALLEGRO_EVENT_QUEUE*& fila : filas) fila = al_create_event_queue();
    EXPECT_NE(filas[0], nullptr);
    EXPECT_NE(filas[1], nullptr);
    EXPECT_EQ(filas[2], nullptr) << "the third queue fails";
    EXPECT_EQ(filas[3], nullptr) << "and every one after";
    for (ALLEGRO_EVENT_QUEUE* q : filas)
        if (q) al_destroy_event_queue(q);

    sim::reinicia();
    sim::falhaArquivo("images/claro.png");
    EXPECT_EQ(al_load_bitmap("images/claro.png"), nullptr);
    ALLEGRO_BITMAP* outro = al_load_bitmap("images/escuro.png");
    EXPECT_NE(outro, nullptr) << "only the named file fails";
    al_destroy_bitmap(outro);
    // A failed load leaves a CARGA record as well, marked by sucesso, so a test can see what was
    // attempted and not only what was loaded.
    std::vector<sim::Registro> cargas = sim::doTipo(Tipo::CARGA);
    ASSERT_EQ(cargas.size(), 2u);
    EXPECT_FALSE(cargas[0].sucesso);
    EXPECT_TRUE(cargas[1].sucesso);
}

// Walks the usual path of a frame: draw into an off-screen bitmap, copy it to the back buffer,
// flip. The screen model must then show what was drawn inside the frame, not one opaque bitmap.
TEST_F(Simulado, QuadroSegueOQueOJogoDesenhaViaImagemDeQuadro) {
    ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
    ALLEGRO_BITMAP* quadro = al_create_bitmap(800, 600);
    ALLEGRO_BITMAP* pad = al_load_bitmap("images/azul.png");
    ALLEGRO_FONT* fonte = al_load_font("fonts/times.ttf", 25, 0);

    al_set_target_bitmap(quadro);
    al_clear_to_color(al_map_rgb(1, 2, 3));
    al_draw_bitmap(pad, 270, 250, 0);
    al_draw_textf(fonte, al_map_rgb(255, 255, 0), 750, 108, ALLEGRO_ALIGN_RIGHT, "%d pontos", 12);
    al_set_target_backbuffer(tela);
    // Copying at (0, 0) covers the whole target, so the frame's items replace those of the back
    // buffer. The result is the clear, the pad and the text, with no item for the frame bitmap
    // itself.
    al_draw_bitmap(quadro, 0, 0, 0);
    al_flip_display();

    std::vector<sim::Registro> visto = sim::mostrado();
    ASSERT_EQ(visto.size(), 3u);
    EXPECT_EQ(visto[0].tipo, Tipo::LIMPA);
    EXPECT_EQ(visto[0].cor, (sim::Cor{1, 2, 3, 255}));
    EXPECT_EQ(sim::arquivos(visto), std::vector<std::string>{"images/azul.png"});
    EXPECT_EQ(sim::escritos(visto), std::vector<std::string>{"12 pontos"});
    EXPECT_EQ(visto[2].cor, (sim::Cor{255, 255, 0, 255}));
    EXPECT_EQ(visto[2].tamanho, 25);
    EXPECT_EQ(visto[2].flags, ALLEGRO_ALIGN_RIGHT);

    // Drawing into the frame changes the screen only once it is copied again.
    al_set_target_bitmap(quadro);
    al_draw_bitmap(pad, 0, 0, 0);
    // The new pad is in the frame only: 4 items there, still 3 on the back buffer until the next
    // copy.
    EXPECT_EQ(sim::quadro().size(), 3u);
    EXPECT_EQ(sim::conteudo(quadro).size(), 4u);
    al_set_target_backbuffer(tela);
    al_draw_bitmap(quadro, 0, 0, 0);
    // 4 and not 3 + 4 = 7, because a covering copy replaces what was there.
    EXPECT_EQ(sim::quadro().size(), 4u);
    EXPECT_EQ(sim::mostrado().size(), 3u) << "the flip keeps what was shown";

    // A covering JPEG hides what was under it; a PNG does not.
    sim::tamanho("images/fundo1.jpg", 800, 600);
    // Needs the size declared above: at the default of LADO_PADRAO_IMAGEM, 64 by 64, it would not
    // cover the 800 by 600 screen and would hide nothing.
    ALLEGRO_BITMAP* fundo = al_load_bitmap("images/fundo1.jpg");
    al_draw_bitmap(pad, 5, 5, 0);
    EXPECT_EQ(sim::quadro().size(), 5u);
    al_draw_bitmap(fundo, 0, 0, 0);
    // All five items before it are gone, the clear and the text included, since the picture starts
    // at (0, 0), is as large as the screen and is a JPEG.
    EXPECT_EQ(sim::arquivos(sim::quadro()), std::vector<std::string>{"images/fundo1.jpg"});

    al_destroy_bitmap(fundo);
    al_destroy_font(fonte);
    al_destroy_bitmap(pad);
    al_destroy_bitmap(quadro);
    al_destroy_display(tela);
    EXPECT_TRUE(sim::semErros());
    EXPECT_TRUE(sim::semVazamentos());
}

// Checks that lists of items are copied, not shared: between the shown frame and the back buffer,
// and between a bitmap and the one it was drawn onto.
TEST_F(Simulado, QuadroMostradoNaoMudaComOQueSeDesenhaDepois) {
    al_create_display(800, 600);
    ALLEGRO_BITMAP* a = al_load_bitmap("images/a.png");
    ALLEGRO_BITMAP* b = al_load_bitmap("images/b.png");
    al_draw_bitmap(a, 0, 0, 0);
    al_flip_display();
    al_draw_bitmap(b, 10, 0, 0);
    EXPECT_EQ(sim::arquivos(sim::mostrado()), std::vector<std::string>{"images/a.png"});
    EXPECT_EQ(sim::arquivos(sim::quadro()),
              (std::vector<std::string>{"images/a.png", "images/b.png"}));

    // A frame bitmap brings the screen's items; each side then grows alone.
    ALLEGRO_BITMAP* quadro = al_create_bitmap(800, 600);
    al_set_target_bitmap(quadro);
    // Drawing the back buffer brings in its two items, a and b. After the two draws that follow,
    // the frame has a, b, a and the screen a, b, b; a shared list would show the same items on
    // both sides.
    al_draw_bitmap(al_get_backbuffer(al_get_current_display()), 0, 0, 0);
    al_draw_bitmap(a, 20, 0, 0);
    al_set_target_backbuffer(al_get_current_display());
    al_draw_bitmap(b, 30, 0, 0);
    EXPECT_EQ(sim::arquivos(sim::conteudo(quadro)),
              (std::vector<std::string>{"images/a.png", "images/b.png", "images/a.png"}));
    EXPECT_EQ(sim::arquivos(sim::quadro()),
              (std::vector<std::string>{"images/a.png", "images/b.png", "images/b.png"}));
    EXPECT_EQ(sim::arquivos(sim::mostrado()), std::vector<std::string>{"images/a.png"});
    al_destroy_bitmap(quadro);
    al_destroy_bitmap(b);

    // Dropping the bookkeeping keeps what is alive, and the log starts over.
    const size_t antes = sim::guardadas();
    sim::descartaHistorico();
    // Exactly `quadro` and `b`, the two released above, are dropped. The display and `a` are still
    // alive and stay known.
    EXPECT_EQ(sim::guardadas(), antes - 2);
    EXPECT_TRUE(sim::registro().empty());
    // A live handle must still be recognised after the drop; if it were not, this draw would be
    // recorded as misuse.
    al_draw_bitmap(a, 0, 0, 0);
    al_destroy_bitmap(a);
    al_destroy_display(al_get_current_display());
    EXPECT_TRUE(sim::semErros());
    EXPECT_TRUE(sim::semVazamentos());
}

// The real library reads a bitmap from the framebuffer bound at the time:
// the back buffer read with another bitmap as the target shows that bitmap.
TEST_F(Simulado, FundoLidoPeloAlvoETravadoComoEstava) {
    const sim::Cor azul{0, 0, 255, 255}, verde{0, 255, 0, 255};
    ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
    // Blue on the back buffer and green on the frame make it plain, in the reads below, which
    // bitmap a pixel really came from.
    ALLEGRO_BITMAP* fundo = al_get_backbuffer(tela);
    al_clear_to_color(al_map_rgb(0, 0, 255));
    ALLEGRO_BITMAP* quadro = al_create_bitmap(800, 600);
    al_set_target_bitmap(quadro);
    al_clear_to_color(al_map_rgb(0, 255, 0));

    EXPECT_EQ(sim::cor(al_get_pixel(fundo, 5, 5)), verde) << "read through the frame";
    ASSERT_NE(al_lock_bitmap(fundo, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY), nullptr);
    // Only the target changes. The lock was taken while the frame was the target, so its green
    // contents stay in force until the unlock.
    al_set_target_backbuffer(tela);
    EXPECT_EQ(sim::cor(al_get_pixel(fundo, 5, 5)), verde) << "locked: read as it was then";
    // Locking twice is refused with NULL but is not recorded as misuse, since the error list must
    // be empty at the end. It leaves a failed TRAVA record.
    EXPECT_EQ(al_lock_bitmap(fundo, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY), nullptr)
        << "locked twice";
    al_unlock_bitmap(fundo);

    EXPECT_EQ(sim::cor(al_get_pixel(fundo, 5, 5)), azul) << "the target: its own";
    ASSERT_NE(al_lock_bitmap(fundo, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY), nullptr);
    // The reverse of the first case: locked while it was the target, the back buffer keeps showing
    // its own blue although an unlocked read would now give green.
    al_set_target_bitmap(quadro);
    EXPECT_EQ(sim::cor(al_get_pixel(fundo, 5, 5)), azul) << "locked as the target";
    EXPECT_EQ(sim::cor(al_get_pixel(quadro, 5, 5)), verde);
    al_unlock_bitmap(fundo);
    // A row alone, the same way.
    ASSERT_NE(
        al_lock_bitmap_region(fundo, 0, 5, 800, 1, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY),
        nullptr);
    // The pixel must lie on row 5, the only one locked. The target is the frame at this point, so
    // the row holds the frame's green.
    EXPECT_EQ(sim::cor(al_get_pixel(fundo, 5, 5)), verde);
    al_unlock_bitmap(fundo);

    const auto travas = sim::doTipo(Tipo::TRAVA);
    // Four attempts, in order: locked through the frame, refused, locked as the target, and the
    // single row. Only three succeeded, hence the three DESTRAVA records.
    ASSERT_EQ(travas.size(), 4u);
    EXPECT_EQ(travas[3].y, 5);
    EXPECT_EQ(travas[3].largura, 800);
    EXPECT_EQ(travas[3].altura, 1);
    EXPECT_TRUE(travas[0].naTela);
    EXPECT_EQ(travas[0].alvo, quadro);
    EXPECT_TRUE(travas[0].sucesso);
    EXPECT_FALSE(travas[1].sucesso);
    EXPECT_EQ(travas[2].alvo, fundo);
    EXPECT_EQ(sim::doTipo(Tipo::DESTRAVA).size(), 3u);
    // Moves the target off the frame before destroying it; destroying the current target would
    // leave none.
    al_set_target_backbuffer(tela);
    al_destroy_bitmap(quadro);
    al_destroy_display(tela);
    EXPECT_TRUE(sim::semErros());
}

TEST_F(Simulado, PixelMostraOQueOFlipDeixaNoBuffer) {
    // After a blue frame and a red one, the back buffer holds red if the flip keeps it, blue if
    // two buffers are swapped (the frame shown before), and the garbage colour if it is discarded.
    struct Caso {
        sim::Flip modo;
        sim::Cor depoisDoSegundoFlip;  // what a game probing the back buffer reads
    } casos[] = {{sim::Flip::MANTEM, {255, 0, 0, 255}},
                 {sim::Flip::TROCA, {0, 0, 255, 255}},
                 {sim::Flip::DESCARTA, sim::LIXO}};
    for (const Caso& c : casos) {
        sim::reinicia();
        sim::aposFlip(c.modo);
        ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
        EXPECT_EQ(sim::cor(al_get_pixel(al_get_backbuffer(tela), 0, 0)), (sim::Cor{0, 0, 0, 0}))
            << "never drawn";
        al_clear_to_color(al_map_rgb(0, 0, 255));
        al_flip_display();
        al_clear_to_color(al_map_rgb(255, 0, 0));
        al_flip_display();
        unsigned char r, g, b;
        al_unmap_rgb(al_get_pixel(al_get_backbuffer(tela), 0, 0), &r, &g, &b);
        // al_unmap_rgb gives no alpha, so 255 is filled in to compare with the opaque colours of
        // the table.
        EXPECT_EQ((sim::Cor{r, g, b, 255}), c.depoisDoSegundoFlip)
            << "mode " << static_cast<int>(c.modo);
        // The same in all three modes: the mode decides what is left for the next drawing, not
        // what the player sees.
        EXPECT_EQ(sim::mostrado().at(0).cor, (sim::Cor{255, 0, 0, 255}))
            << "the flip shows the newest frame";
        EXPECT_EQ(sim::doTipo(Tipo::LIMPA).size(), 2u) << "the garbage is no call of the game's";
        al_destroy_display(tela);
    }

    // An image is one flat colour over its own rectangle; text is not seen.
    sim::reinicia();
    sim::tamanho("images/azul.png", 20, 10);
    sim::corDaImagem("images/azul.png", sim::Cor{0, 0, 200, 255});
    ALLEGRO_BITMAP* azul = al_load_bitmap("images/azul.png");
    // There is no display after the reset, yet the default back buffer is the target and can be
    // drawn on and read.
    ALLEGRO_BITMAP* fundo = al_get_target_bitmap();
    al_clear_to_color(al_map_rgb(9, 9, 9));
    al_draw_bitmap(azul, 100, 50, 0);
    // The picture is 20 by 10 at (100, 50), so it covers x from 100 to 119 and y from 50 to 59.
    // The points test both far corners and the first pixel beyond each edge, where the clear
    // shows.
    struct Ponto {
        int x, y;
        sim::Cor cor;
    } pontos[] = {{100, 50, {0, 0, 200, 255}},
                  {119, 59, {0, 0, 200, 255}},
                  {120, 50, {9, 9, 9, 255}},
                  {100, 60, {9, 9, 9, 255}},
                  {99, 49, {9, 9, 9, 255}}};
    for (const Ponto& p : pontos)
        EXPECT_EQ(sim::cor(al_get_pixel(fundo, p.x, p.y)), p.cor) << p.x << ',' << p.y;
    al_destroy_bitmap(azul);
    EXPECT_TRUE(sim::semErros());
}

// The window's own events: an expose loses what it showed, and reaches the
// queues only from a display that asked for exposes; its close request
// always comes; a message box closing over it exposes it.
TEST_F(Simulado, JanelaAvisaQueFoiDescobertaSoSePediu) {
    for (bool pede : {false, true}) {
        SCOPED_TRACE(pede ? "display asked for exposes" : "default flags");
        sim::reinicia();
        // Has to come before al_create_display, because a display takes the flags in force when it
        // is made.
        al_set_new_display_flags(pede ? ALLEGRO_GENERATE_EXPOSE_EVENTS : 0);
        ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
        EXPECT_EQ(al_get_display_flags(tela), pede ? ALLEGRO_GENERATE_EXPOSE_EVENTS : 0);
        EXPECT_EQ(sim::doTipo(Tipo::CARGA).back().flags, al_get_display_flags(tela));
        ASSERT_EQ(al_get_display_event_source(tela), sim::fonteTela());
        ALLEGRO_EVENT_QUEUE* fila = al_create_event_queue();
        ALLEGRO_EVENT_QUEUE* semTela = al_create_event_queue();
        al_register_event_source(fila, sim::fonteTela());
        al_clear_to_color(al_map_rgb(9, 9, 9));
        al_flip_display();
        sim::eventoDaTela(1.0, ALLEGRO_EVENT_DISPLAY_EXPOSE);
        sim::eventoDaTela(2.0, ALLEGRO_EVENT_DISPLAY_CLOSE);

        ALLEGRO_EVENT ev;
        // Without expose events the wait runs past 1.0 and ends on the close request at 2.0; with
        // them it ends at 1.0 and the close request needs a second wait.
        al_wait_for_event(fila, &ev);
        EXPECT_EQ(ev.type, pede ? ALLEGRO_EVENT_DISPLAY_EXPOSE : ALLEGRO_EVENT_DISPLAY_CLOSE)
            << "a wait goes past an expose that is not sent";
        EXPECT_EQ(sim::agora(), pede ? 1.0 : 2.0);
        EXPECT_EQ(ev.any.source, sim::fonteTela());
        if (pede) {
            EXPECT_EQ(ev.display.width, 800);
            EXPECT_EQ(ev.display.height, 600);
            al_wait_for_event(fila, &ev);
            EXPECT_EQ(ev.type, ALLEGRO_EVENT_DISPLAY_CLOSE);
        }
        EXPECT_TRUE(sim::mostrado().empty()) << "the picture was lost to the cover";
        EXPECT_TRUE(al_is_event_queue_empty(semTela));
        const auto janela = sim::doTipo(Tipo::JANELA);
        // Both window events are logged in either case. For an expose, sucesso tells whether the
        // display sent it on to the queues.
        ASSERT_EQ(janela.size(), 2u);
        EXPECT_EQ(janela[0].quantidade, ALLEGRO_EVENT_DISPLAY_EXPOSE);
        EXPECT_EQ(janela[0].sucesso, pede);
        EXPECT_TRUE(janela[1].sucesso);

        al_flip_display();
        EXPECT_EQ(sim::mostrado().size(), 1u) << "a flip shows it again";
        al_show_native_message_box(tela, "t", "h", "x", nullptr, 0);
        EXPECT_TRUE(sim::mostrado().empty()) << "the box lay over it";
        // The box uncovers the window as it closes, which queues one expose, but only on the
        // display that asked for them. Emptying the queue here also keeps that event out of the
        // checks below.
        EXPECT_EQ(esvazia(fila).size(), pede ? 1u : 0u);

        // A step scripted against the code: a move, then the window.
        sim::move(sim::naEspera(), 5, 6);
        sim::eventoDaTela(sim::junto(), ALLEGRO_EVENT_DISPLAY_SWITCH_OUT);
        ALLEGRO_EVENT_QUEUE* mouse = al_create_event_queue();
        al_register_event_source(mouse, sim::fonteMouse());
        // The wait on an empty queue triggers both steps: the move goes to `mouse` and, by
        // junto(), the switch-out to `fila`. With NULL in place of an event the wait returns
        // without removing anything, so the next wait finds the same move.
        al_wait_for_event(mouse, nullptr);
        EXPECT_FALSE(al_is_event_queue_empty(mouse)) << "a wait with no event to fill leaves it";
        al_wait_for_event(mouse, &ev);
        EXPECT_EQ(ev.type, ALLEGRO_EVENT_MOUSE_AXES);
        EXPECT_EQ(ev.mouse.x, 5);
        EXPECT_TRUE(al_is_event_queue_empty(mouse));
        al_wait_for_event(fila, &ev);
        EXPECT_EQ(ev.type, ALLEGRO_EVENT_DISPLAY_SWITCH_OUT);

        for (ALLEGRO_EVENT_QUEUE* q : {fila, semTela, mouse}) al_destroy_event_queue(q);
        al_destroy_display(tela);
        // Counted after the display is destroyed, so that only the close request scripted next
        // could change the number.
        const size_t antes = sim::doTipo(Tipo::JANELA).size();
        sim::eventoDaTela(sim::agora() + 1, ALLEGRO_EVENT_DISPLAY_CLOSE);
        al_rest(2);
        EXPECT_EQ(sim::doTipo(Tipo::JANELA).size(), antes) << "no window, no event";
        EXPECT_TRUE(sim::semErros());
    }
}

// With one reserved instance a play is refused while another sounds, so the result of
// al_play_sample shows exactly when the simulator considers the earlier sound finished.
TEST_F(Simulado, UmaAmostraReservadaFicaOcupadaEnquantoSoa) {
    al_install_audio();
    al_reserve_samples(1);
    sim::duracao("sounds/azul.wav", 0.5);
    ALLEGRO_SAMPLE* musica = al_load_sample("sounds/fundo1.wav");
    ALLEGRO_SAMPLE* azul = al_load_sample("sounds/azul.wav");
    ALLEGRO_SAMPLE_ID id;

    // The music has no declared length, which means 0 seconds, so it is the loop mode alone that
    // keeps it sounding through the 100 second rest.
    ASSERT_TRUE(al_play_sample(musica, 1, 0, 1, ALLEGRO_PLAYMODE_LOOP, &id));
    al_rest(100);
    EXPECT_FALSE(al_play_sample(azul, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr))
        << "the loop holds the instance";
    al_stop_sample(&id);
    EXPECT_TRUE(al_play_sample(azul, 2, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr));
    EXPECT_EQ(sim::soando(), std::vector<std::string>{"sounds/azul.wav"});
    // 0.4 of the 0.5 seconds have passed, so the instance is still busy; the further 0.1 ends the
    // sound and frees it.
    al_rest(0.4);
    EXPECT_FALSE(al_play_sample(azul, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr)) << "still sounding";
    al_rest(0.1);
    EXPECT_TRUE(al_play_sample(azul, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr));

    std::vector<sim::Registro> toques = sim::toques();
    // Refused plays are logged too: loop, refused, played, refused, played. That puts the play
    // with gain 2 at index 2.
    ASSERT_EQ(toques.size(), 5u);
    EXPECT_TRUE(toques[0].comId);
    EXPECT_EQ(toques[0].modo, ALLEGRO_PLAYMODE_LOOP);
    EXPECT_EQ(toques[2].ganho, 2.0f);
    EXPECT_EQ(sim::doTipo(Tipo::PARA).size(), 1u);

    al_destroy_sample(azul);
    al_destroy_sample(musica);
    EXPECT_TRUE(sim::semErros());
}

// Without a voice a play stands still, holding its instance, and goes on
// with what it had left once the mixer has a voice again; a destroyed voice
// is misuse from then on.
TEST_F(Simulado, SemVozOToqueParaNoTempoEContinuaComAVozNova) {
    al_install_audio();
    al_reserve_samples(1);
    sim::duracao("sounds/azul.wav", 0.5);
    ALLEGRO_SAMPLE* azul = al_load_sample("sounds/azul.wav");
    ASSERT_TRUE(sim::comVoz());
    ALLEGRO_VOICE* antiga = al_get_default_voice();

    ASSERT_TRUE(al_play_sample(azul, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr));
    // Uses 0.2 of the 0.5 seconds, leaving 0.3 to be played once there is a voice again.
    al_rest(0.2);
    al_set_default_voice(nullptr);
    EXPECT_FALSE(sim::comVoz());
    EXPECT_TRUE(sim::soando().empty());
    // Far longer than what was left of the sound, so a play that went on counting without a voice
    // would be over by now.
    al_rest(10);
    EXPECT_FALSE(al_play_sample(azul, 1, 0, 1, ALLEGRO_PLAYMODE_ONCE, nullptr))
        << "the play standing still holds the instance";

    ALLEGRO_MIXER* mixer = al_get_default_mixer();
    // Takes frequency and channels from the mixer it will serve, so the two agree when the mixer
    // is attached.
    ALLEGRO_VOICE* voz = al_create_voice(al_get_mixer_frequency(mixer), ALLEGRO_AUDIO_DEPTH_INT16,
                                         al_get_mixer_channels(mixer));
    ASSERT_TRUE(al_attach_mixer_to_voice(mixer, voz));
    al_set_default_voice(voz);
    EXPECT_EQ(sim::soando(), std::vector<std::string>{"sounds/azul.wav"});
    // 0.29 of the remaining 0.3 seconds, then 0.02 more to pass the end. The 10 silent seconds
    // count for nothing.
    al_rest(0.29);
    EXPECT_EQ(sim::soando(), std::vector<std::string>{"sounds/azul.wav"}) << "0.3 s were left";
    al_rest(0.02);
    EXPECT_TRUE(sim::soando().empty());
    al_destroy_sample(azul);
    EXPECT_TRUE(sim::semErros());

    // Kept for last because it records an error on purpose; the check for a clean list has to come
    // before it.
    al_attach_mixer_to_voice(mixer, antiga);
    EXPECT_EQ(sim::erros().size(), 1u) << "the old voice was destroyed when replaced";
}

// Turns on real file checks and writes tiny files that carry an image header but no picture,
// enough for the simulator to find the file and read its size.
TEST_F(Simulado, DiscoDizSeOArquivoExisteEOTamanhoDaImagem) {
    std::string pasta = ::testing::TempDir();
    const unsigned char png[24] = {
        0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
        'I',  'H', 'D', 'R', 0,    0,    0x01, 0x2C, 0, 0, 0, 0xC8};  // 300 x 200
    const unsigned char jpg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,
                                 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x02, 0x58, 0x03,
                                 0x20, 0x03, 0,    0,    0,    0,    0,    0};  // 800 x 600
    struct Caso {
        std::string arquivo;
        const unsigned char* bytes;
        size_t n;
        int largura, altura;
    } casos[] = {{pasta + "sim_a.png", png, sizeof png, 300, 200},
                 {pasta + "sim_b.jpg", jpg, sizeof jpg, 800, 600}};
    sim::usaDisco(true);
    for (const Caso& c : casos) {
        // Binary mode matters: the bytes include line-end characters, which text mode may
        // translate on Windows, spoiling the header.
        FILE* f = std::fopen(c.arquivo.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(c.bytes, 1, c.n, f), c.n);
        // Closed before the load, since bytes still in the buffer would not be visible to a second
        // reader of the file.
        ASSERT_EQ(std::fclose(f), 0);
        ALLEGRO_BITMAP* b = al_load_bitmap(c.arquivo.c_str());
        ASSERT_NE(b, nullptr) << c.arquivo;
        EXPECT_EQ(al_get_bitmap_width(b), c.largura) << c.arquivo;
        EXPECT_EQ(al_get_bitmap_height(b), c.altura) << c.arquivo;
        al_destroy_bitmap(b);
        EXPECT_EQ(std::remove(c.arquivo.c_str()), 0);
    }
    // A missing file gives NULL, as with falhaArquivo, and is a normal failure, not misuse: the
    // error list stays empty.
    EXPECT_EQ(al_load_bitmap((pasta + "sim_nao_existe.png").c_str()), nullptr);
    EXPECT_EQ(al_load_sample((pasta + "sim_nao_existe.wav").c_str()), nullptr);
    EXPECT_TRUE(sim::semErros());
}

TEST_F(Simulado, CaixaDeMensagemFicaNoRegistroEDemora) {
    sim::caixaDemora(3);
    // A NULL display and NULL buttons are both allowed here. The answer is the default 1, and the
    // clock goes from 0 to 3 while the box is open.
    EXPECT_EQ(al_show_native_message_box(nullptr, "CROMAVEL", "Erro", "faltam arquivos", nullptr,
                                         ALLEGRO_MESSAGEBOX_ERROR),
              1);
    EXPECT_EQ(sim::agora(), 3.0);
    std::vector<sim::Registro> caixas = sim::doTipo(Tipo::CAIXA);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].titulo, "CROMAVEL");
    EXPECT_EQ(caixas[0].cabecalho, "Erro");
    EXPECT_EQ(caixas[0].texto, "faltam arquivos");
    // Tells NULL buttons apart from an empty string, which the `botoes` text alone could not do.
    EXPECT_FALSE(caixas[0].comBotoes);
    EXPECT_EQ(caixas[0].flags, ALLEGRO_MESSAGEBOX_ERROR);
    EXPECT_TRUE(sim::semErros());
}

}  // namespace
