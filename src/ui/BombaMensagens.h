#pragma once

// Blocking without freezing the screens: the one place that runs pending
// events while the caller waits. Services and the engine never pump messages;
// screens and the start-up call this.
class TBombaMensagens {
public:
    // Runs pending events for at least aMilisegundos ms (one pass for 0).
    static void doEsperar(int aMilisegundos);
    // About aSegundo seconds in 1 ms steps, running pending events after each
    // step; aSegundo 0 makes aPassosCurtos steps.
    static void doSleepNoFreeze(int aSegundo, int aPassosCurtos = 15);
};
