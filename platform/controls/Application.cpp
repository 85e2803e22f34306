#include "platform/controls/Application.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <malloc.h>

namespace {

// The program's name is the only argument the GUI gets.
int ArgumentCount = 1;
char ProgramName[] = "catalogue-browser";
char* Arguments[] = {ProgramName, nullptr};

// Ends the event loop when the watched window closes.
class TQuitOnClose : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Close)
            QCoreApplication::quit();
        return QObject::eventFilter(Watched, Event);
    }
};

TApplication TheApplication;

// A large listing allocates and frees tens of megabytes at a time: the
// result, the names, the items and nodes. By default the heap hands freed
// memory back at once, so the next allocations fault their pages in again,
// which is most of the first large listing in a process. Up to 64 MB of
// freed heap is kept for them instead, in one heap for every thread: the
// result that a listing frees on its request thread is where the window's
// names, items and nodes then go. Large blocks come from the heap too, not
// from mappings of their own, which would be handed back (and faulted in
// again) block by block.
void KeepFreedHeap()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
#endif
}

} // namespace

TApplication* const Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    // Reached only when the program did not call Terminate. By now Qt's own
    // static data is gone, so the forms go but the GUI object is left to the
    // process's end rather than destroyed.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    static_cast<void>(FGui.release());
}

void TApplication::Initialize()
{
    if (!QCoreApplication::instance()) {
        KeepFreedHeap();
        FGui = std::make_unique<QApplication>(ArgumentCount, Arguments);
    }
}

void TApplication::Run()
{
    TForm* Main = MainForm();
    if (!Main)
        return;
    TQuitOnClose QuitOnClose;
    Main->Widget()->installEventFilter(&QuitOnClose);
    Main->Show();
    QApplication::exec();
}

void TApplication::Terminate()
{
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    FMainForm = nullptr;
    FGui.reset();
}

// The main form, while the application still owns it.
TForm* TApplication::MainForm() const
{
    for (int I = 0; I < ComponentCount(); ++I)
        if (Components(I) == FMainForm)
            return FMainForm;
    return nullptr;
}
