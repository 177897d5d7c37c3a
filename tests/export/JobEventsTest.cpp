/*
 * Checks that an export run reports each change to its job list exactly once and by position.
 * TEventLog records every observer call as text and replays it on Mirror, a plain list of ids,
 * comparing it with the run's list after each event. The table cases set the run up before the log
 * is attached, perform one operation and compare the recorded events. A separate test drives a
 * full run of a large choice, serving the main-thread queue until the run reports Finished.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "export/ExportLayout.h"
#include "export/ExportRun.h"

using namespace vistrel;

namespace {

// The job-list events of a run, as text, and a list kept beside the run's by positions alone
// (as a model's rows are): after every event it must read as the run's list does.
class TEventLog : public IExportObserver {
 public:
  // Holds a reference, so the run must outlive the log; in the fixture Run is declared before Log,
  // so it is built first and destroyed last.
  explicit TEventLog(const TExportRun& run) : FRun(run) {}

  void JobAdded(const TItemExpent& job, size_t index) override {
    Seen.push_back("added " + job.Num_iid() + " @" + std::to_string(index));
    ++Added;
    // A position past the end is not inserted, so a wrong index shows up as a mismatch in Check
    // instead of as undefined behaviour.
    if (index <= Mirror.size())
      Mirror.insert(Mirror.begin() + static_cast<std::ptrdiff_t>(index), job.Num_iid());
    Check();
  }
  void JobsAdded(const TJobSpan& added) override {
    Seen.push_back("added " + std::to_string(added.Count) + " jobs @" +
                   std::to_string(added.First));
    Added += static_cast<int>(added.Count);
    // Ids are read from the run's list at the told positions, so the portion must already be in
    // that list when the event arrives; First 0 and Count 3 insert the ids at rows 0, 1 and 2.
    for (size_t i = added.First; i < added.First + added.Count && i <= Mirror.size(); ++i)
      Mirror.insert(Mirror.begin() + static_cast<std::ptrdiff_t>(i),
                    FRun.Jobs().Item(i)->Num_iid());
    Check();
  }
  void JobRemoved(size_t index) override {
    Seen.push_back("removed @" + std::to_string(index));
    ++Removed;
    if (index < Mirror.size()) Mirror.erase(Mirror.begin() + static_cast<std::ptrdiff_t>(index));
    Check();
  }
  void JobsRemoved(const std::vector<TJobSpan>& spans) override {
    std::string text = "removed";
    for (const TJobSpan& s : spans) {
      text += " " + std::to_string(s.Count) + "@" + std::to_string(s.First);
      Removed += static_cast<int>(s.Count);
    }
    Seen.push_back(text);
    // Spans are erased from the last one back, so earlier spans keep their positions. With ids 1
    // to 5 and "removed 1@0 2@2", ids 3 and 4 go first, then id 1, leaving 2 and 5.
    for (auto s = spans.rbegin(); s != spans.rend(); ++s)
      if (s->First + s->Count <= Mirror.size())
        Mirror.erase(Mirror.begin() + static_cast<std::ptrdiff_t>(s->First),
                     Mirror.begin() + static_cast<std::ptrdiff_t>(s->First + s->Count));
    Check();
  }
  void Finished() override { ++FinishedCount; }

  std::vector<std::string> Listed() const {
    std::vector<std::string> ids;
    for (size_t i = 0; i < FRun.Jobs().Count(); ++i) ids.push_back(FRun.Jobs().Item(i)->Num_iid());
    return ids;
  }
  void Check() {
    // A mismatch is counted rather than asserted, so every event still gets recorded and the test
    // can compare the whole log.
    if (Mirror != Listed()) ++Mismatches;
  }

  std::vector<std::string> Seen;
  std::vector<std::string> Mirror;
  int Mismatches = 0;
  int Added = 0, Removed = 0;  // jobs
  int FinishedCount = 0;

 private:
  const TExportRun& FRun;
};

class JobEventsTest : public ::testing::Test {
 public:
  // bStopExp is a shared global; it is cleared at both ends so a stop left by another test cannot
  // end this one's run.
  JobEventsTest() { MyComm->bStopExp = false; }
  ~JobEventsTest() override { MyComm->bStopExp = false; }

  void Store(int first, int count) {
    // The inserts for the stored items are wrapped in one transaction.
    Fixture.Db.Data->conData.Db().exec("BEGIN");
    for (int i = first; i < first + count; ++i) Fixture.AddItem(std::to_string(i));
    Fixture.Db.Data->conData.Db().exec("COMMIT");
  }
  void Hand(std::initializer_list<int> ids) {
    // Each id is loaded from the store and handed to the run, as a user adding items one by one
    // would.
    for (int id : ids) Run.AddItem(Fixture.Load(std::to_string(id)));
  }
  void Tick(std::initializer_list<int> ids) {
    for (int id : ids) Run.Jobs().GetItemOfNum_iid(std::to_string(id))->Checked = true;
  }

  test::TExportStore Fixture;
  TExportRun Run;
  TEventLog Log{Run};
};

struct TEventCase {
  const char* Name;
  std::function<void(JobEventsTest&)> Before;  // not told
  std::function<void(JobEventsTest&)> Operation;
  std::vector<std::string> Seen;
};

}  // namespace

class JobEventsTable : public JobEventsTest {
 public:
  static const std::vector<TEventCase>& Cases() {
    static const std::vector<TEventCase> cases = {
        {"HandingOverAddsOneJobAtTheEnd",
         [](auto& t) { t.Hand({1}); },
         [](auto& t) {
           // Id 1 is already listed, so only ids 2 and 3 are added, at the end positions 1 and 2.
           t.Hand({2, 1, 3});
         },
         {"added 2 @1", "added 3 @2"}},
        {"NoRecordAddsNothing", nullptr, [](auto& t) { t.Run.AddItem(nullptr); }, {}},
        {"AChoiceComesAsOnePortion",
         nullptr,
         [](auto& t) {
           // Several ids chosen at once are told as one JobsAdded event, not three JobAdded
           // events.
           t.Run.SetChoice(TExportChoice::Ids({"1", "2", "3"}));
         },
         {"added 3 jobs @0"}},
        {"AChoiceOfOneIsOneJob",
         [](auto& t) { t.Hand({2}); },
         [](auto& t) { t.Run.SetChoice(TExportChoice::Ids({"4"})); },
         {"added 4 @1"}},
        {"AChoiceOfListedItemsAddsNothing",
         [](auto& t) {
           t.Hand({1, 2});
         },
         [](auto& t) {
           // Ids already listed, in any order, add no job and raise no event.
           t.Run.SetChoice(TExportChoice::Ids({"2", "1"}));
         },
         {}},
        {"DeletingTickedJobsDropsTheirSpans",
         [](auto& t) {
           t.Hand({1, 2, 3, 4, 5});
           // With ids 1 to 5 listed and 1, 3 and 4 ticked, the removal is told as spans 1@0 and
           // 2@2, with positions counted in the list before removal.
           t.Tick({1, 3, 4});
         },
         [](auto& t) { EXPECT_EQ(t.Run.RemoveCheckedWaiting(), 3); },
         {"removed 1@0 2@2"}},
        {"DeletingOneTickedJob",
         [](auto& t) {
           t.Hand({1, 2, 3});
           // A single ticked job is told as JobRemoved, not as a list of one span.
           t.Tick({2});
         },
         [](auto& t) { t.Run.RemoveCheckedWaiting(); },
         {"removed @1"}},
        {"DeletingNothingTickedTellsNothing",
         [](auto& t) {
           t.Hand({1, 2});
         },
         [](auto& t) { t.Run.RemoveCheckedWaiting(); },
         {}},
    };
    return cases;
  }
};

class JobEvents : public JobEventsTable, public ::testing::WithParamInterface<size_t> {};

TEST_P(JobEvents, EachChangeOfTheListIsToldOnceByPosition) {
  const TEventCase& c = Cases()[GetParam()];
  Store(1, 5);
  if (c.Before) c.Before(*this);
  // Mirror is seeded from the run's list because Before ran without an observer, so its events
  // never reached the log.
  Log.Mirror = Log.Listed();
  Run.SetObserver(&Log);
  c.Operation(*this);
  EXPECT_EQ(Log.Seen, c.Seen);
  EXPECT_EQ(Log.Mismatches, 0);
  EXPECT_EQ(Log.Mirror, Log.Listed());
}

INSTANTIATE_TEST_SUITE_P(Operations, JobEvents,
                         ::testing::Range(size_t(0), JobEventsTable::Cases().size()),
                         [](const auto& info) {
                           // Each instance is named from its table row, so failures name the case.
                           return std::string(JobEventsTable::Cases()[info.param].Name);
                         });

// A long choice during a run: the written jobs of each portion are dropped and the next portion
// joins, and the list beside the run's follows every step.
TEST_F(JobEventsTest, ALongChoiceRunDropsAndFeedsPortionsInStep) {
  // Twice the portion size plus 50 gives two full portions and a partial third.
  const int items = TExportRun::kPortion * 2 + 50;
  Store(1000, items);
  Run.SetObserver(&Log);
  ASSERT_TRUE(Run.SetChoice(TExportChoice::All()));
  // Setting the choice adds only the first portion; the rest must join while the run works.
  ASSERT_EQ(Log.Seen, std::vector<std::string>{"added 200 jobs @0"});
  ASSERT_TRUE(Run.Start((Fixture.Out / "long.csv").string(), kExpTb5));
  // The run reports to the main thread through the queue, so the test serves it until Finished
  // arrives.
  Fixture.Queue.ServeUntil([&] { return Log.FinishedCount > 0; });
  EXPECT_EQ(Run.Progress().Done, items);
  EXPECT_EQ(Log.Mismatches, 0);
  EXPECT_EQ(Log.Mirror, Log.Listed());
  // Every stored item joins the list exactly once over the run.
  EXPECT_EQ(Log.Added, items);
  // Each portion but the last is dropped once written, to make room for the next.
  EXPECT_GE(Log.Removed, items - TExportRun::kPortion);
}
