// Work done on the GUI thread a slice at a time: each slice stops once its
// time is up, and the next runs when the event loop comes back to it, so
// that input and painting go on in between.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

class TSliceTime {
public:
    explicit TSliceTime(std::chrono::steady_clock::duration Length) : FEnd(std::chrono::steady_clock::now() + Length) {}
    // Whether the slice should end; cheap enough to ask every few hundred
    // steps, not every one.
    bool Up() const { return std::chrono::steady_clock::now() >= FEnd; }

private:
    std::chrono::steady_clock::time_point FEnd;
};

class TSlicedWork {
public:
    // A slice; returns true once the work is done.
    using TSlice = std::function<bool(const TSliceTime& Time)>;

    // The time one slice takes at most, leaving the rest of a frame to
    // painting (tests make it shorter, to see work done in many slices).
    static inline std::chrono::microseconds SliceLength{10000};

    TSlicedWork();
    TSlicedWork(const TSlicedWork&) = delete;
    TSlicedWork& operator=(const TSlicedWork&) = delete;

    // Runs Slice now, and again from the event loop until it is done. Drops
    // any work not finished. The first slice shares its turn with whatever
    // started the work (a keystroke, a field opening), so it takes half the
    // time of the others.
    void Start(TSlice Slice);
    void Stop();
    bool Busy() const { return static_cast<bool>(FSlice); }

private:
    void RunSlice(std::chrono::microseconds Length);

    TSlice FSlice;
    QTimer FNext;
    unsigned FGeneration = 0; // counts Start and Stop
    bool FInSlice = false;
};
