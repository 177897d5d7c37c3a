/*
 * Tests how an export choice (all items, one tag, or a list of identifiers) counts its items and
 * hands them to a TItemExpentList in portions. The fixture stores five items with tags. FeedNext
 * appends up to a portion of records and returns how many it added: 0 once the choice is used up,
 * and -1 on a store error, with the reason given in LastError. Missing reports identifiers that
 * were asked for but not found.
 */
#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "export/ExportChoice.h"

using namespace vistrel;

namespace {

// Items 1 to 5; 1, 3 and 4 carry the tag "a", 2 and 5 the tag "b".
class ChoiceTest : public ::testing::Test {
 protected:
  ChoiceTest() {
    for (std::string id : {"1", "2", "3", "4", "5"})
      Store.AddItem(id, {{"ItemTag", std::string(id == "2" || id == "5" ? "b" : "a")}});
  }
  test::TExportStore Store;
  TItemExpentList List;
};

struct TFeedCase {
  const char* Name;
  const char* Tag;               // a tag choice, or
  std::vector<std::string> Ids;  // a list choice, or all items when neither
  int Portion;
  int Count;
  std::vector<int> Answers;  // of FeedNext, until the choice is used up
  std::vector<std::string> Handed;
  std::vector<std::string> Missing;

  // A tag takes precedence over identifiers, and with neither set the choice covers all items.
  TExportChoice Make() const {
    return Tag            ? TExportChoice::Tag(Tag)
           : !Ids.empty() ? TExportChoice::Ids(Ids)
                          : TExportChoice::All();
  }
};

void PrintTo(const TFeedCase& c, std::ostream* os) { *os << c.Name; }

class ChoiceFeedTest : public ChoiceTest, public ::testing::WithParamInterface<TFeedCase> {};

TEST_P(ChoiceFeedTest, HandsTheChoiceOverInPortions) {
  TExportChoice choice = GetParam().Make();
  EXPECT_EQ(choice.Count(), GetParam().Count);
  std::vector<int> answers;
  // The loop ends on the first 0 answer, with a cap of ten answers so that a choice that never
  // reaches 0 still ends.
  for (int answer = -1; answer != 0 && answers.size() < 10;) {
    answer = choice.FeedNext(List, GetParam().Portion);
    answers.push_back(answer);
  }
  EXPECT_EQ(answers, GetParam().Answers);
  std::vector<std::string> handed;
  for (size_t i = 0; i < List.Count(); ++i) handed.push_back(List.Item(i)->Num_iid());
  EXPECT_EQ(handed, GetParam().Handed);
  EXPECT_EQ(choice.Missing(), GetParam().Missing);
}

// All, with 5 items in portions of 2, answers 2, 2, 1, 0. Tag a gives items 1, 3 and 4, answering
// 2, 1, 0. For the identifiers, 99 is not stored, so the count is 2. Items 4 and 1 are handed in
// the order they were asked for, and 99 is reported missing.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceFeedTest,
    ::testing::Values(
        TFeedCase{"All", nullptr, {}, 2, 5, {2, 2, 1, 0}, {"1", "2", "3", "4", "5"}, {}},
        TFeedCase{"Tag", "a", {}, 2, 3, {2, 1, 0}, {"1", "3", "4"}, {}},
        TFeedCase{"Ids", nullptr, {"4", "99", "1"}, 2, 2, {2, 1, 0}, {"4", "1"}, {"99"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ChoiceTest, RecordsCarryTheirPictures) {
  const std::string name = Store.AddPicture("3", 0, 0);
  TExportChoice choice = TExportChoice::Ids({"3"});
  ASSERT_EQ(choice.FeedNext(List), 1);
  ASSERT_EQ(List.Count(), 1u);
  // The record's picture field carries the name AddPicture returned, followed by the suffix the
  // test expects.
  EXPECT_EQ(List.Item(0)->ItemData().picture5, name + ":1:0:|;");
}

// A store that cannot be read: -1 with the reason, never an exception.
TEST_F(ChoiceTest, BrokenStoreAnswersMinusOneWithTheReason) {
  // Renaming the table makes every query on tItem fail, for all three kinds of choice.
  Store.Db.Data->conData.Db().exec("alter table tItem rename to tGone");
  // The unary + turns each captureless lambda into a function pointer, so all three share the type
  // of TExportChoice::All in one list.
  for (auto make : {TExportChoice::All, +[] { return TExportChoice::Tag("a"); },
                    +[] { return TExportChoice::Ids({"1"}); }}) {
    TExportChoice choice = make();
    int count = 0, fed = 0;
    EXPECT_NO_THROW(count = choice.Count());
    EXPECT_EQ(count, -1);
    EXPECT_NE(choice.LastError().find("no such table"), std::string::npos) << choice.LastError();
    EXPECT_NO_THROW(fed = choice.FeedNext(List));
    EXPECT_EQ(fed, -1);
    EXPECT_NE(choice.LastError().find("no such table"), std::string::npos) << choice.LastError();
  }
  // No failed FeedNext added anything to the list.
  EXPECT_EQ(List.Count(), 0u);
}

}  // namespace
