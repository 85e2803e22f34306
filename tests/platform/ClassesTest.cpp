/*
 * Checks three behaviours of the platform classes: copying between persistent objects, ownership
 * among components, and update nesting and reserved room in string lists. The component tests
 * share one static count of live instances and compare it with absolute numbers, so each has to
 * destroy all it creates before it ends.
 */
#include "SampleClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using sample::TFont;
using sample::TStyle;

TEST(PersistentTest, AssignCopiesFromItsOwnClass)
{
    TFont Source, Target;
    Source.Name = "Serif";
    Source.Height = 20;
    Target.Assign(&Source);
    EXPECT_EQ(Target.Name, "Serif");
    EXPECT_EQ(Target.Height, 20);
}

TEST(PersistentTest, AssignFromNothingOrAnotherClassRaisesAndChangesNothing)
{
    TFont Target;
    TStyle Other;
    Target.Name = "Kept";
    try {
        Target.Assign(nullptr);
        // FAIL returns from the test, so a missing exception also skips the checks below.
        FAIL() << "no EConvertError";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a nil to a TFont");
    }
    try {
        Target.Assign(&Other);
        FAIL() << "no EConvertError";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TStyle to a TFont");
    }
    EXPECT_EQ(Target.Name, "Kept");
}

// Counts its live instances so that a test sees who destroyed whom.
class TCounted : public TComponent {
public:
    explicit TCounted(TComponent* Owner) : TComponent(Owner) { ++Alive; }
    ~TCounted() override { --Alive; }
    std::string_view ClassName() const override { return "TCounted"; }
    static inline int Alive = 0;
};

TEST(ComponentTest, OwnerDestroysWhatItOwns)
{
    {
        TCounted Owner(nullptr);
        auto* A = new TCounted(&Owner);
        new TCounted(A); // owned by an owned component
        new TCounted(&Owner);
        // Only direct children count here: the component under A is in A's list. Alive adds the
        // owner itself and that grandchild: 1 + 2 + 1 = 4.
        EXPECT_EQ(Owner.ComponentCount(), 2);
        EXPECT_EQ(TCounted::Alive, 4);
    }
    EXPECT_EQ(TCounted::Alive, 0);
}

TEST(ComponentTest, OwnedComponentDestroyedFirstLeavesItsOwner)
{
    TCounted Owner(nullptr);
    auto* A = new TCounted(&Owner);
    auto* B = new TCounted(&Owner);
    A->SetName("A");
    B->SetName("B");
    // Deleting A has to take it off Owner's list, or Owner's destructor would delete it a second
    // time.
    delete A;
    ASSERT_EQ(Owner.ComponentCount(), 1);
    EXPECT_EQ(Owner.Components(0), B);
    EXPECT_EQ(Owner.FindComponent("A"), nullptr);
    EXPECT_EQ(Owner.FindComponent("B"), B);
}

// Records every change of update state.
class TRecordingList : public TStringList {
public:
    std::vector<bool> States;

protected:
    void SetUpdateState(bool Updating) override { States.push_back(Updating); }
};

TEST(StringsTest, NestedUpdatesChangeStateOnlyAtTheOutermostPair)
{
    TRecordingList L;
    L.BeginUpdate();
    {
        // Depth goes from 1 to 2 and back to 1 when the guard leaves scope, so no state is
        // recorded and the list is still updating.
        TUpdateGuard Inner(L);
        L.Add("a");
        EXPECT_EQ(L.States, std::vector<bool>{true});
    }
    EXPECT_TRUE(L.Updating());
    L.EndUpdate();
    EXPECT_FALSE(L.Updating());
    L.EndUpdate(); // unmatched: ignored
    EXPECT_EQ(L.States, (std::vector<bool>{true, false}));
    EXPECT_EQ(L.Items(), std::vector<String>{"a"});
}

// A listing makes room for the rows that the library says its result has;
// a count past what any list can hold is ignored, not a failure.
TEST(StringsTest, RoomForMoreThanAListCanHoldIsIgnored)
{
    TStringList L;
    L.Add("a");
    // The argument is added to the items already held, and 1 + SIZE_MAX wraps to 0 in size_t.
    EXPECT_NO_THROW(L.Reserve(SIZE_MAX));
    EXPECT_NO_THROW(L.Reserve(L.Items().max_size()));
    // Room for 3 more beside the 1 held, hence a capacity of at least 4.
    L.Reserve(3);
    L.Add("b");
    EXPECT_EQ(L.Items(), (std::vector<String>{"a", "b"}));
    EXPECT_GE(L.Items().capacity(), 4u);
}

} // namespace
