/*
 * Tests how a download task mirrors its values into a row of a text list view, and how worker
 * contexts pick tasks and own their own rows. A tItemCls built on a row writes each setter's value
 * into that row's cells. A task with no row keeps its values only. TItemClsList holds the tasks. A
 * TItemLoadInfo writes status text into its worker row and removes the row when it is destroyed.
 */
#include <gtest/gtest.h>

#include "download/ItemCls.h"
#include "download/ItemClsList.h"
#include "download/ItemLoadInfo.h"
#include "download/TextListView.h"

using namespace vistrel;

namespace {

TEST(TaskRow, EverySetterShowsItsCell) {
  TTextListView view;
  // AddRow returns a handle owning the row. The task only writes through it, and resetting the
  // handle removes the row from the view.
  auto row = view.AddRow(tItemCls::kCellCount);
  tItemCls task(row.get());
  task.SetNum_iid("12345");
  task.SetTitle("未知");
  task.SetItemTag("20240101");
  task.SetIsLoadImgA(true);
  task.SetIsLoadImgB(false);
  task.SetGetSt(tItemCls::kFailed);
  task.SetRemark("下載宝贝信息失败！[0]");
  auto rows = view.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Caption, "12345");
  // Cell order after the caption: title, tag, status text, main-picture option,
  // description-picture option, remark. The options are shown as 是 for on and 否 for off.
  EXPECT_EQ(rows[0].SubItems, (std::vector<std::string>{"未知", "20240101", "下载错误", "是", "否",
                                                        "下載宝贝信息失败！[0]"}));
  // SetGetSt writes the status both as text and as the row's state index.
  EXPECT_EQ(rows[0].StateIndex, tItemCls::kFailed);
  row.reset();
  EXPECT_EQ(view.Count(), 0) << "freeing a row removes it";
}

TEST(TaskRow, StatusTexts) {
  EXPECT_EQ(tItemCls::GetStText(0), "等待执行");
  EXPECT_EQ(tItemCls::GetStText(1), "下载中...");
  EXPECT_EQ(tItemCls::GetStText(2), "下载完成");
  EXPECT_EQ(tItemCls::GetStText(3), "下载错误");
}

TEST(TaskRow, TaskWithoutARowOnlyStores) {
  tItemCls task;
  task.SetGetSt(tItemCls::kLoading);
  task.SetRemark("x");
  EXPECT_EQ(task.GetSt(), tItemCls::kLoading);
  EXPECT_EQ(task.Remark(), "x");
}

TEST(TaskList, WorkersTakeTheFirstWaitingTaskInListOrder) {
  TItemClsList list;
  // Tasks are added in the order 3, 1, 2, and then task 3 is marked loaded.
  for (const char* id : {"3", "1", "2"}) list.Add(std::make_unique<tItemCls>()).SetNum_iid(id);
  list[0].SetGetSt(tItemCls::kLoaded);
  TTextListView view;
  // Creating the worker context takes the first waiting task in list order. Task 3 is loaded, so
  // task 1 is taken.
  TItemLoadInfo info("线程0", list, view.AddRow(1));
  ASSERT_NE(info.GetItem(), nullptr);
  EXPECT_EQ(info.GetItem()->Num_iid(), "1");
  EXPECT_EQ(list.GetItemOfNum_iid("2"), &list[2]);
  EXPECT_EQ(list.GetItemOfNum_iid("4"), nullptr);
  // Remove takes a set of task pointers. After task 1 is removed, only task 2 is still waiting.
  list.Remove({&list[1]});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.CountOf(tItemCls::kWaiting), 1);
}

TEST(WorkerRow, ContextWritesAndRemovesItsRow) {
  TItemClsList list;
  TTextListView view;
  {
    // A new worker context shows its name as caption and a starting message with state index -1,
    // before WThrSt gives it a state.
    TItemLoadInfo info("线程3", list, view.AddRow(1));
    auto rows = view.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Caption, "线程3");
    EXPECT_EQ(rows[0].SubItems[0], "线程正在启动...");
    EXPECT_EQ(rows[0].StateIndex, -1);
    info.WThrSt("下载宝贝详情...", 0);
    EXPECT_EQ(view.Rows()[0].SubItems[0], "下载宝贝详情...");
    EXPECT_EQ(view.Rows()[0].StateIndex, 0);
  }
  // Leaving the scope destroys the context, and its row goes with it.
  EXPECT_EQ(view.Count(), 0);
}

}  // namespace
