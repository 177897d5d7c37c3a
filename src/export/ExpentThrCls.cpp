#include "export/ExpentThrCls.h"

#include "core/MainThread.h"
#include "core/MyComm.h"

namespace vistrel {

TExpentThrCls::TExpentThrCls(std::unique_ptr<TItemExpentTools> itemExpentTools,
                             std::function<void()> onEnd)
    : FItemExpentTools(std::move(itemExpentTools)),
      FOnEnd(std::move(onEnd)),
      FThread([this] { Execute(); }) {}

TExpentThrCls::~TExpentThrCls() = default;  // the jthread joins

bool TExpentThrCls::ExportOne(TItemExpent& expent) {
  TItemExpentTools& tools = *FItemExpentTools;
  TItemData& item = expent.ItemData();
  expent.SetRemark("正在复制宝贝图片......");
  const int itemFailed = tools.CopyAllItemImg(item);
  if (!tools.DoFiler(item, &FError)) return false;
  expent.SetRemark("正在复制宝贝描述图片......");
  int descFailed = 0;
  if (!tools.CopyDescImgAndChgUrl(item, &FError, &descFailed)) return false;
  if (!tools.WriteLnData(item, &FError)) return false;
  // The working copy is made again by every run; a long job list need not keep it.
  std::string().swap(item.desc);
  if (itemFailed + descFailed > 0) {
    // The line is written, but the package lacks pictures it names: the job must be done again.
    tools.CountFailedJob();
    std::string remark = "写入完成，图片复制失败：";
    if (itemFailed > 0) remark += "宝贝图片" + std::to_string(itemFailed) + "张";
    if (itemFailed > 0 && descFailed > 0) remark += "，";
    if (descFailed > 0) remark += "描述图片" + std::to_string(descFailed) + "张";
    remark += "（见日志）";
    expent.SetRemark(remark);
    expent.SetExpSt(kExpStError);
    return true;
  }
  expent.SetRemark("写入完成！");
  expent.SetExpSt(kExpStDone);
  return true;
}

void TExpentThrCls::Execute() {
  TEnd end = TEnd::Done;
  try {
    FItemExpentTools->WriteHard();
    for (;;) {
      FItemExpent = FItemExpentTools->GetItemExpent();
      if (MyComm->bStopExp) {
        if (FItemExpent) end = TEnd::Stopped;
        break;
      }
      if (!FItemExpent) break;
      if (!ExportOne(*FItemExpent)) {
        end = TEnd::Failed;
        break;
      }
    }
  } catch (const std::exception& e) {
    end = TEnd::Failed;
    FError = e.what();
  }
  std::string writeError;
  FFileWritten = FItemExpentTools->Finish(&writeError);
  if (end == TEnd::Failed)
    MyComm->WlogThrNoThrow("导出中止：" + (FItemExpent ? FItemExpent->Num_iid() + " " : "") +
                           FError);
  if (!FFileWritten) MyComm->WlogThrNoThrow("导出文件写入失败：" + writeError);
  MainThread().Run([&] {
    FEnd = end;
    FFinished = true;
    // The front end's own business; the run is over either way.
    try {
      if (FOnEnd) FOnEnd();
    } catch (const std::exception& e) {
      MyComm->Wlog(std::string("导出结束后的处理失败：") + e.what());
    } catch (...) {
      MyComm->Wlog("导出结束后的处理失败");
    }
  });
}

}  // namespace vistrel
