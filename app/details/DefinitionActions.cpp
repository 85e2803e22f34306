#include "app/details/DefinitionActions.h"

#include <QAbstractItemView>
#include <QAction>

TDefinitionActions::TDefinitionActions(QWidget& Window, TTableDetails& Details, TTreeWalk& Walk,
                                       TTableDetails::TSend Send)
    : FWindow(Window), FDetails(Details), FWalk(Walk), FSend(std::move(Send))
{
}

void TDefinitionActions::AddTo(QAbstractItemView& View, TSource Selected)
{
    auto* Show = new QAction(QStringLiteral("Show definition"), &View);
    Show->setShortcut(QKeySequence(Qt::Key_F4));
    Show->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(Show, &QAction::triggered, &View, [this, Selected = std::move(Selected)] {
        if (const std::optional<TTableTarget> Target = Selected())
            this->Show(*Target);
    });
    View.addAction(Show);
    View.addAction(&FDetails.Toggle());
}

TDefinitionWindow& TDefinitionActions::Show(const TTableTarget& Target)
{
    auto* Window = new TDefinitionWindow(FWindow, Target.Database, Target.Table);
    Window->Reveal = [this](const String& Database, const String& Table) { FWalk.Reveal(Database, Table); };
    Window->show();
    const QPointer<TDefinitionWindow> Shown(Window);
    FSend(TListingRequest::Definition(Target.Database, Target.Table, Target.View),
          [Shown](TListingResult& Result) {
              if (Shown)
                  Shown->ShowDefinition(Result);
          });
    FSend(TListingRequest::ForeignKeys(Target.Database, Target.Table, true),
          [this, Shown, Target](TListingResult& Result) {
              if (Result.Outcome == TRequestOutcome::Listed)
                  FDetails.KeysKnown(Target.Database, Target.Table, Result.Keys);
              if (Shown)
                  Shown->ShowKeys(Result);
          });
    return *Window;
}
