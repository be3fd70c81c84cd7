#pragma once
// What the lifecycle coordinator does to the game feed around system sleep:
// close the links before sleep, reopen them (with fresh back-off) on wake.
class GameStateSleepWake {
public:
    static void willSleep();
    static void didWake();
};
