/*
 * Holds the single process-wide lock that Post takes under ThreadSanitizer.
 */
#include "WindowThread.h"

std::mutex& WindowThread::HandOff() {
    static std::mutex handOff;
    return handOff;
}
