// Runs Qt's model tester over a model and collects what it finds wrong.
#pragma once

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QStringList>

// What a screen reader reads for the item in Row of View's first column
// (for a tree, the Row-th row laid out).
inline QString AccessibleItemName(QAbstractItemView& View, int Row)
{
    View.doItemsLayout();
    QAccessibleInterface* Cell = QAccessible::queryAccessibleInterface(&View)->tableInterface()->cellAt(Row, 0);
    return Cell ? Cell->text(QAccessible::Name) : QString();
}

class TModelChecks {
public:
    explicit TModelChecks(QAbstractItemModel* Model)
    {
        Found().clear();
        FPrevious = qInstallMessageHandler(&Collect);
        FTester = new QAbstractItemModelTester(Model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~TModelChecks()
    {
        delete FTester;
        qInstallMessageHandler(FPrevious);
    }
    TModelChecks(const TModelChecks&) = delete;
    TModelChecks& operator=(const TModelChecks&) = delete;

    // The tester's complaints so far.
    static QStringList& Found()
    {
        static QStringList Messages;
        return Messages;
    }

private:
    static void Collect(QtMsgType Type, const QMessageLogContext&, const QString& Message)
    {
        if (Type != QtDebugMsg && Type != QtInfoMsg)
            Found().append(Message);
    }

    QtMessageHandler FPrevious;
    QAbstractItemModelTester* FTester;
};
