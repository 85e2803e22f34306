/*
 * Offers one shared "Show Definition" action for several views and opens a definition window for
 * the table selected in the view acted on. AddTo pairs a view with a function that gives its
 * selected table; when the action fires, Target looks for the pair to use and Show opens the
 * window. Show then sends two requests, whose answers fill the window if it is still open.
 */
#include "app/details/DefinitionActions.h"

#include "platform/controls/ViewTarget.h"

#include <QAbstractItemView>
#include <QAction>

TDefinitionActions::TDefinitionActions(QWidget& Window, TTableDetails& Details, TTreeWalk& Walk,
                                       TTableDetails::TSend Send)
    : FWindow(Window), FDetails(Details), FWalk(Walk), FSend(std::move(Send)),
      FShow(new QAction(QStringLiteral("Show &Definition"), &Window))
{
    FShow->setShortcut(QKeySequence(Qt::Key_F4));
    FShow->setShortcutContext(Qt::WindowShortcut);
    Window.addAction(FShow);
    QObject::connect(FShow, &QAction::triggered, FShow, [this] {
        if (const std::optional<TTableTarget> Table = Target())
            Show(*Table);
    });
}

void TDefinitionActions::AddTo(QAbstractItemView& View, TSource Selected)
{
    FSources.emplace_back(&View, std::move(Selected));
    View.addAction(FShow);
    View.addAction(&FDetails.Toggle());
}

std::optional<TTableTarget> TDefinitionActions::Target() const
{
    for (const auto& [View, Selected] : FSources)
        if (TargetView({View}))
            return Selected();
    return std::nullopt;
}

TDefinitionWindow& TDefinitionActions::Show(const TTableTarget& Target)
{
    auto* Window = new TDefinitionWindow(FWindow, Target.Database, Target.Table);
    Window->Reveal = [this](const String& Database, const String& Table) { FWalk.Reveal(Database, Table); };
    Window->show();
    // The window deletes itself when closed, which may happen before an answer arrives; the
    // QPointer then reads null where a plain pointer would dangle.
    const QPointer<TDefinitionWindow> Shown(Window);
    FSend(TListingRequest::Definition(Target.Database, Target.Table, Target.View),
          [Shown](TListingResult& Result) {
              if (Shown)
                  Shown->ShowDefinition(Result);
          });
    FSend(TListingRequest::ForeignKeys(Target.Database, Target.Table, true),
          [this, Shown, Target](TListingResult& Result) {
              // The keys are passed on to the table details even when the window has been closed
              // meanwhile.
              if (Result.Outcome == TRequestOutcome::Listed)
                  FDetails.KeysKnown(Target.Database, Target.Table, Result.Keys);
              if (Shown)
                  Shown->ShowKeys(Result);
          });
    return *Window;
}
