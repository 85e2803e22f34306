/*
 * Chooses how the rows follow a new filter text: show every name, catch up, or match again.
 */
#include "platform/controls/FilterCore.h"

void TFilterCore::SetText(const QString& Text)
{
    if (Text == FWanted.Text())
        return;
    FWanted = TNameFilter(Text);
    FWork.Stop();
    if (FWanted.SelectsAll())
        ShowEveryName();
    else if (Text == FShown.Text())
        CatchUp();
    else
        StartMatching(Hides() && FWanted.Narrows(FShown));
}
