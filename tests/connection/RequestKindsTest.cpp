// The kinds of request, from their one list: each has its words and what it
// is of, and only the statements whose work grows with the catalogue wait for
// the server past the read time-out.
#include "connection/Listing.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

constexpr auto kKindCount = std::size(kListingKinds);

TEST(RequestKinds, OneTraitsEntryPerKindEachWithItsWords)
{
    EXPECT_EQ(kKindCount, static_cast<std::size_t>(TListingKind::Find) + 1);
    for (const TListingKindTraits& Kind : kListingKinds) {
        EXPECT_NE(*Kind.One, '\0');
        EXPECT_NE(*Kind.Many, '\0');
        EXPECT_NE(*Kind.Listed, '\0');
    }
    EXPECT_STREQ(KindTraits(TListingKind::Indexes).Many, "index entries");
    EXPECT_STREQ(KindTraits(TListingKind::Indexes).Listed, "indexes");
    EXPECT_EQ(KindTraits(TListingKind::Databases).Subject, TListingSubject::Nothing);
    EXPECT_EQ(KindTraits(TListingKind::TableStatus).Subject, TListingSubject::Database);
    EXPECT_EQ(KindTraits(TListingKind::ForeignKeys).Subject, TListingSubject::Table);
}

TEST(RequestKinds, TheDetailsFindAndTheKeysBothWaysWaitForTheServer)
{
    for (std::size_t I = 0; I < kKindCount; ++I) {
        const auto Kind = static_cast<TListingKind>(I);
        for (const bool Details : {false, true}) {
            TListingRequest Request{Kind};
            Request.Details = Details;
            const bool Waits = Kind == TListingKind::TableStatus || Kind == TListingKind::Find ||
                               (Kind == TListingKind::ForeignKeys && Details);
            EXPECT_EQ(Request.WaitsForTheServer(), Waits) << I << ' ' << Details;
        }
    }
}

} // namespace
