#pragma once

#include <utility>

// Sets a variable for as long as it lives and puts the old value back when
// it goes, as a test does with a setting the program reads (the way
// base::AutoReset does it).
template <class T>
class ScopedOverride {
public:
    ScopedOverride(T& place, T value) : place(place), previous(std::exchange(place, std::move(value))) {}
    ~ScopedOverride() { place = std::move(previous); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T& place;
    T previous;
};
