#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "export/ItemData.h"
#include "gui/widgets/Workbench.h"

namespace vistrel::test {

// A shell that keeps each request of a window as one line ("EditItem 1003 <p>x</p>",
// "ExportItems 1001,1003", "AddDownloadItem 42", "AddDownloadPage http://...", "OpenWindow
// AppKeys", "RefreshItems" and the chosen ItemIDs), and the status
// texts apart, since the browser sets one at every move of the mouse over a link.
class TRecordingWorkbench : public IWorkbench {
 public:
  bool CanEditItem() const override { return EditorAvailable; }
  bool EditItem(const QString& num_iid, const QString& desc) override {
    Calls << QStringLiteral("EditItem %1 %2").arg(num_iid, desc);
    return EditorShown;
  }
  void ExportItems(std::vector<std::unique_ptr<TItemData>> items) override {
    QStringList ids;
    for (const auto& item : items)
      ids << (item ? QString::fromStdString(item->num_iid) : QStringLiteral("(none)"));
    Calls << QStringLiteral("ExportItems ") + ids.join(QLatin1Char(','));
  }
  void AddDownloadItem(const QString& num_iid) override {
    Calls << QStringLiteral("AddDownloadItem ") + num_iid;
  }
  void AddDownloadPage(const QString& address) override {
    Calls << QStringLiteral("AddDownloadPage ") + address;
  }
  int RefreshItems(const TStoredChoice& choice, QString& error) override {
    QStringList ids;
    for (long long id : choice.ItemIDs) ids << QString::number(id);
    Calls << QStringLiteral("RefreshItems ") + ids.join(QLatin1Char(','));
    if (!RefreshError.isEmpty()) {
      error = RefreshError;
      return -1;
    }
    return static_cast<int>(choice.ItemIDs.size());
  }
  void ShowStatus(const QString& text) override { Statuses << text; }
  bool OpenWindow(TWindow window) override {
    static const char* const names[] = {"AppKeys", "Rules", "Download", "ItemManager", "Help"};
    Calls << QStringLiteral("OpenWindow ") + QLatin1String(names[static_cast<int>(window)]);
    return true;
  }

  bool EditorAvailable = true;
  bool EditorShown = true;
  QString RefreshError;  // RefreshItems refuses with it when set
  QStringList Calls;
  QStringList Statuses;
};

}  // namespace vistrel::test
