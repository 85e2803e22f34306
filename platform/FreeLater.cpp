#include "platform/FreeLater.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class TFreer {
public:
    TFreer() : FThread([this] { Run(); }) {}
    ~TFreer()
    {
        {
            std::lock_guard Lock(FLock);
            FEnding = true;
        }
        FWake.notify_one();
        FThread.join();
    }

    void Free(std::unique_ptr<TFreeable> Held)
    {
        {
            std::lock_guard Lock(FLock);
            FHeld.push_back(std::move(Held));
        }
        FWake.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock Lock(FLock);
        for (;;) {
            FWake.wait(Lock, [this] { return FEnding || !FHeld.empty(); });
            if (FHeld.empty())
                return;
            std::vector<std::unique_ptr<TFreeable>> Freed;
            Freed.swap(FHeld);
            Lock.unlock();
            Freed.clear();
            Lock.lock();
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<std::unique_ptr<TFreeable>> FHeld;
    bool FEnding = false;
    std::thread FThread; // last: it starts once the rest is made
};

} // namespace

void FreeLater(std::unique_ptr<TFreeable> Held)
{
    static TFreer Freer;
    Freer.Free(std::move(Held));
}
