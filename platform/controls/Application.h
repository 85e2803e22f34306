// The application object: starts the GUI, owns the program's forms, runs
// the event loop and, on request, destroys the forms.
#pragma once

#include "platform/controls/Form.h"

#include <memory>

class QApplication;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    std::string_view ClassName() const override { return "TApplication"; }

    // Starts the GUI; reads no command line. Does nothing when a Qt
    // application object already exists.
    void Initialize();

    // Creates a form of class T owned by the application and stores it in
    // Reference; the first form created is the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        Initialize();
        Reference = new T(this);
        if (!MainForm())
            FMainForm = Reference;
    }

    // Shows the main form and runs the event loop until it is closed.
    void Run();

    // Destroys every form, the most recent first, and then the GUI that
    // Initialize started. The program calls it before it returns, so that
    // the forms and their components are gone before static finalisation.
    void Terminate();

    TForm* MainForm() const;

private:
    std::unique_ptr<QApplication> FGui;
    TForm* FMainForm = nullptr;
};

extern TApplication* const Application;
