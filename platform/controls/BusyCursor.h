// Shows the busy cursor over the whole program while the current thread
// is blocked in a lengthy call, such as a connection attempt or a listing.
#pragma once

class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    bool FShown; // false when there is no GUI to show it in
};
