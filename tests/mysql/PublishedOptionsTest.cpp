// The option numbers and argument kinds of the program's lists, compared
// with the families' published ones, written out by hand apart from them.
#include "tests/fixture/PublishedOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

static std::string FamilyName(TClientLibFamily Family)
{
    return Family == clfMariaDB ? "MariaDB" : Family == clfMySQL ? "MySQL" : "Unknown";
}

// Names the case in test listings, in place of a dump of its bytes.
void PrintTo(const TPublishedOption& Option, std::ostream* Out)
{
    *Out << FamilyName(Option.Family) << " " << Option.Name;
}

namespace {

class PublishedOptions : public testing::TestWithParam<TPublishedOption> {};

TEST_P(PublishedOptions, AreInTheirFamilysListUnderTheirNumberAndKind)
{
    const TPublishedOption& Published = GetParam();
    const TClientOption* Listed = FindClientOption(Published.Family, Published.Name);
    ASSERT_NE(Listed, nullptr);
    EXPECT_EQ(Listed->Number, Published.Number);
    EXPECT_EQ(Listed->Kind, Published.Kind);
}

INSTANTIATE_TEST_SUITE_P(Each, PublishedOptions, testing::ValuesIn(kPublishedOptions), [](const auto& Info) {
    return FamilyName(Info.param.Family) + "_" + std::string(Info.param.Name);
});

TEST(ListedOptions, AreEachPublished)
{
    for (const TClientFamilyInfo& Info : ClientFamilies)
        for (const TClientOption& Option : Info.Options)
            EXPECT_TRUE(std::any_of(std::begin(kPublishedOptions), std::end(kPublishedOptions),
                                    [&](const TPublishedOption& Published) {
                                        return Published.Family == Info.Family && Published.Name == Option.Name;
                                    }))
                << FamilyName(Info.Family) << " " << Option.Name;
}

} // namespace
