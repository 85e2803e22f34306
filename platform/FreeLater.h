// Frees large storage off the GUI thread: a million names take tens of
// milliseconds to free, which the window would otherwise spend not
// answering. What is handed over must be referenced by nothing else and
// touch nothing but itself as it is destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

class TFreeable {
public:
    virtual ~TFreeable() = default;
};

// Destroys Held on a thread of the process's own, made on first use and
// joined once what it has been given is freed, at process exit.
void FreeLater(std::unique_ptr<TFreeable> Held);

// Hands Value over to be destroyed there, leaving it empty; a small one
// (Count, the caller's measure of it, under Least) is destroyed here.
template <class T>
void FreeLater(T& Value, std::size_t Count, std::size_t Least = 4096)
{
    if (Count < Least) {
        T().swap(Value);
        return;
    }
    struct THeld : TFreeable {
        explicit THeld(T&& V) : Value(std::move(V)) {}
        T Value;
    };
    FreeLater(std::make_unique<THeld>(std::move(Value)));
    T().swap(Value);
}
