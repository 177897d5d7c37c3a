// TfrmSetSys: the rule set into the controls and back, the rule lists and the enabled states.
#include "core/UserDialogs.h"
#include "gui/rules/frmAddRegExList.h"
#include "gui/rules/frmAddRegExTitleKey.h"
#include "gui/rules/frmSetSys.h"

namespace vistrel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The selected row of a rule list, or -1.
int SelectedRow(QTreeWidget* list) {
  QTreeWidgetItem* item = list->currentItem();
  return item && item->isSelected() ? list->indexOfTopLevelItem(item) : -1;
}

void SetRow(QTreeWidgetItem* item, const tMyRegEx& rule) {
  item->setText(0, Q(rule.RegExStr));
  item->setText(1, Q(rule.RepStr));
}

// A double holds a large amount of the file only to a few decimals, so an amount the field
// still shows as it was read keeps its stored value to the last one.
TCurrency AmountOf(const QDoubleSpinBox* field, TCurrency stored) {
  return field->value() == stored.ToDouble() ? stored : TCurrency::FromDouble(field->value());
}

// A multi-line box gives its text back in its own form (every line end a LF, no-break spaces
// as blanks), so a text still as it was shown keeps its stored form.
std::string BoxText(const QPlainTextEdit* box, const QString& shown, const std::string& stored) {
  const QString text = box->toPlainText();
  return text == shown ? stored : S(text);
}
}  // namespace

std::vector<TfrmSetSys::TFlagBox> TfrmSetSys::FlagBoxes() const {
  return {{chkMapFiler, foMapFiler},           {chkFuwuServerFiler, foFuwuServerFiler},
          {chkDelWangWang, foDelWangWang},     {chkChgWangWang, foChgWangWang},
          {chkLoadItemImg, foLoadItemImg},     {chkLoadPropImg, foLoadPropImg},
          {chkLoadDecsImag, foLoadDecsImag},   {chkDelNoFindImg, foDelNoFindImg},
          {chkAdjustPrice, foAdjustPrice},     {chkChgCount, foChgCount},
          {chkBeginTitleAdd, foBeginTitleAdd}, {chkEndTitleAdd, foEndTitleAdd},
          {chkBeginAddDesc, foBeginAddDesc},   {chkOnlyExpTbPic, foOnlyExpTbPic},
          {chkAutoZipPic, foAutoZipPic},       {chkEndAddDesc, foEndAddDesc}};
}

void TfrmSetSys::ShowRules(QTreeWidget* list, const std::vector<tMyRegEx>& rules) {
  list->clear();
  for (const tMyRegEx& rule : rules) SetRow(new QTreeWidgetItem(list), rule);
}

void TfrmSetSys::FillData() {
  TFilerDescCls& f = *FFilerDescCls;
  tFilerOptions o = f.FilerOption();
  edtNick->setText(Q(f.Nick()));
  for (const TFlagBox& b : FlagBoxes()) b.Box->setChecked(o.Contains(b.Flag));
  chkRegExListCheckBox->setChecked(o.Contains(foRegExList));
  chkRegExTitleKeyCheckBox->setChecked(o.Contains(foRegExTitleKey));
  // The choice the filter makes, so that saving unchanged keeps what the filter does.
  const TItemLinkStep links = ItemLinkStep(o);
  chkDelItemLink->setChecked(links != TItemLinkStep::Keep);
  (links == TItemLinkStep::DelTagOnly ? rbDelItemLinkOnly : rbDelItemLink)->setChecked(true);
  ShowRules(lvRegExList, f.MyRegExList());
  ShowRules(lvRegExTitleKey, f.RegExTitleKey);
  edtAdjustPriceCount->setValue(f.AdjustPriceCount.ToDouble());
  edtAdjustPriceRate->setValue(f.AdjustPriceRate.ToDouble());
  (f.AdjustPriceType != 0 ? rbAdjustPriceRate : rbAdjustPriceCount)->setChecked(true);
  edtChgCount->setValue(f.ChgCount);
  edtBeginTitleAdd->setText(Q(f.BeginTitleAdd));
  edtEndTitleAdd->setText(Q(f.EndTitleAdd));
  memBeginAddDesc->setPlainText(Q(f.BeginAddDesc));
  memEndAddDesc->setPlainText(Q(f.EndAddDesc));
  FShownBeginAddDesc = memBeginAddDesc->toPlainText();
  FShownEndAddDesc = memEndAddDesc->toPlainText();
  UpdateEnabled();
}

void TfrmSetSys::UpdateEnabled() {
  bool wangWang = chkDelWangWang->isChecked();
  chkChgWangWang->setEnabled(wangWang);
  edtNick->setEnabled(wangWang);
  bool links = chkDelItemLink->isChecked();
  rbDelItemLink->setEnabled(links);
  rbDelItemLinkOnly->setEnabled(links);
  // Each rule group's check box enables its toolbar and list (the group box does that itself).
}

void TfrmSetSys::btnSClick() {
  TFilerDescCls& f = *FFilerDescCls;
  if (chkChgWangWang->isChecked()) {
    std::string nick = S(edtNick->text().trimmed());
    if (nick.empty()) {
      ShowMeg(1, "请设置需要替换客服旺旺号！");
      pcSetSys->setCurrentWidget(tsReplaceA);
      edtNick->setFocus();
      return;
    }
    f.SetNick(nick);
  }
  tFilerOptions o;
  for (const TFlagBox& b : FlagBoxes()) o.Set(b.Flag, b.Box->isChecked());
  o.Set(foRegExList, chkRegExListCheckBox->isChecked());
  o.Set(foRegExTitleKey, chkRegExTitleKeyCheckBox->isChecked());
  if (chkDelItemLink->isChecked())
    o.Include(rbDelItemLink->isChecked() ? foDelItemLink : foDelItemLinkOnly);
  f.SetFilerOption(o);
  f.AdjustPriceCount = AmountOf(edtAdjustPriceCount, f.AdjustPriceCount);
  f.AdjustPriceRate = AmountOf(edtAdjustPriceRate, f.AdjustPriceRate);
  // Any type but 0 means the rate; a stored one is kept while the rate stays chosen.
  if (rbAdjustPriceCount->isChecked())
    f.AdjustPriceType = 0;
  else if (f.AdjustPriceType == 0)
    f.AdjustPriceType = 1;
  f.ChgCount = edtChgCount->value();
  f.BeginTitleAdd = S(edtBeginTitleAdd->text());
  f.EndTitleAdd = S(edtEndTitleAdd->text());
  f.BeginAddDesc = BoxText(memBeginAddDesc, FShownBeginAddDesc, f.BeginAddDesc);
  f.EndAddDesc = BoxText(memEndAddDesc, FShownEndAddDesc, f.EndAddDesc);
  std::string error, aside;
  if (!f.SaveData(TFilerDescCls::FilerFile(), &error, &aside)) {
    ShowMeg(1, "保存设置失败！" + (error.empty() ? std::string() : "\n" + error));
    return;
  }
  ShowMeg(0, "保存设置成功！" +
                 (aside.empty() ? std::string() : "\n原来无法读取的规则文件已另存为：" + aside));
  accept();
}

void TfrmSetSys::btnCClick() { reject(); }

bool TfrmSetSys::EditRule(bool title, tMyRegEx& rule) {
  if (title) {
    TfrmAddRegExTitleKey dialog(this);
    dialog.edtRegExStr->setText(Q(rule.RegExStr));
    dialog.edtRepStr->setText(Q(rule.RepStr));
    if (dialog.exec() != QDialog::Accepted) return false;
    rule = {S(dialog.edtRegExStr->text()), S(dialog.edtRepStr->text())};
    return true;
  }
  TfrmAddRegExList dialog(this);
  dialog.memRegExStr->setPlainText(Q(rule.RegExStr));
  dialog.memRepStr->setPlainText(Q(rule.RepStr));
  if (dialog.exec() != QDialog::Accepted) return false;
  rule = {S(dialog.memRegExStr->toPlainText()), S(dialog.memRepStr->toPlainText())};
  return true;
}

void TfrmSetSys::AddRule(bool title) {
  tMyRegEx rule;
  if (!EditRule(title, rule)) return;
  auto& rules = title ? FFilerDescCls->RegExTitleKey : FFilerDescCls->MyRegExList();
  QTreeWidget* list = title ? lvRegExTitleKey : lvRegExList;
  rules.push_back(rule);
  auto* item = new QTreeWidgetItem(list);
  SetRow(item, rule);
  list->setCurrentItem(item);
}

void TfrmSetSys::ChangeRule(bool title) {
  QTreeWidget* list = title ? lvRegExTitleKey : lvRegExList;
  auto& rules = title ? FFilerDescCls->RegExTitleKey : FFilerDescCls->MyRegExList();
  int row = SelectedRow(list);
  if (row < 0 || row >= static_cast<int>(rules.size())) return;
  tMyRegEx rule = rules[row];
  if (!EditRule(title, rule)) return;
  rules[row] = rule;
  SetRow(list->topLevelItem(row), rule);
}

void TfrmSetSys::DeleteRule(bool title) {
  QTreeWidget* list = title ? lvRegExTitleKey : lvRegExList;
  auto& rules = title ? FFilerDescCls->RegExTitleKey : FFilerDescCls->MyRegExList();
  int row = SelectedRow(list);
  if (row < 0 || row >= static_cast<int>(rules.size())) return;
  if (!AskMeg("是否确定删除？")) return;
  rules.erase(rules.begin() + row);
  delete list->takeTopLevelItem(row);
}

void TfrmSetSys::btnInsClick() { AddRule(false); }
void TfrmSetSys::btnEditClick() { ChangeRule(false); }
void TfrmSetSys::btnDelClick() { DeleteRule(false); }
void TfrmSetSys::btn1Click() { AddRule(true); }
void TfrmSetSys::btn3Click() { ChangeRule(true); }
void TfrmSetSys::btn2Click() { DeleteRule(true); }

}  // namespace vistrel
