#include "platform/controls/SlicedWork.h"

TSlicedWork::TSlicedWork()
{
    FNext.setSingleShot(true);
    FNext.setInterval(0);
    QObject::connect(&FNext, &QTimer::timeout, [this] { RunSlice(SliceLength); });
}

void TSlicedWork::Start(TSlice Slice)
{
    FSlice = std::move(Slice);
    ++FGeneration;
    if (FInSlice)
        FNext.start(); // not inside the slice that is running
    else
        RunSlice(SliceLength / 2);
}

void TSlicedWork::Stop()
{
    FNext.stop();
    FSlice = nullptr;
    ++FGeneration;
}

void TSlicedWork::RunSlice(std::chrono::microseconds Length)
{
    if (!FSlice)
        return;
    const unsigned Generation = FGeneration;
    const TSlice Slice = FSlice; // alive even if the slice starts other work
    FInSlice = true;
    const bool Done = Slice(TSliceTime(Length));
    FInSlice = false;
    if (Generation != FGeneration)
        return; // stopped, or replaced by work that has its own turn
    if (Done)
        FSlice = nullptr;
    else
        FNext.start();
}
