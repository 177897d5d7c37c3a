/*
 * Test helpers that write fixture rows straight into the store with TQuery on dmData's connection.
 * AddTestItem inserts one tItem row built from a full map of default column values, which the
 * caller's columns replace or extend. AddTestPicture inserts a tImgInfo main-picture row and
 * paints a matching JPEG into MyComm's item picture folder. Both need dmData and MyComm ready
 * before they run.
 */
#include "ItemFixture.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "core/MyComm.h"
#include "core/Query.h"
#include "core/dmData.h"
#include "download/PictureNames.h"

namespace vistrel::test {

long long AddTestItem(const std::string& num_iid, const std::map<std::string, TVariant>& columns) {
  // Defaults for every column a row gets unless the caller overrides it. Each known item in the
  // manager tests keeps price 12.5 and the list time and description from here unless it says
  // otherwise.
  std::map<std::string, TVariant> row = {
      {"num_iid", num_iid},
      {"title", "测试宝贝 " + num_iid},
      {"cid", 50010850},
      {"seller_cids", ",1,2,"},
      {"stuff_status", "new"},
      {"location_state", "浙江"},
      {"location_city", "杭州"},
      {"item_type", "fixed"},
      {"price", 12.5},
      {"num", 5},
      {"valid_thru", 14},
      {"freight_payer", "seller"},
      {"post_fee", 8},
      {"ems_fee", 20},
      {"express_fee", 10.25},
      {"has_invoice", 1},
      {"has_warranty", 0},
      {"approve_status", "onsale"},
      {"has_showcase", 0},
      {"list_time", "2023-05-06 07:08:09"},
      {"description", "<p>说明</p>"},
      {"postage_id", 123},
      {"modified", "2023-06-07 08:09:10"},
      {"user_name", "卖家"},
      {"ItemTag", "tag1"},
      {"IsimgAOk", 1},
      {"IsimgBOk", 1},
  };
  // An override replaces the default under the same key. A key not in the defaults adds a new
  // column to the insert.
  for (const auto& [k, v] : columns) row[k] = v;
  // Column names and named parameters are built in the same pass in std::map key order, so they
  // line up. For example, keys cid and num give "cid,num" and ":cid,:num".
  std::string names, params;
  for (const auto& [k, v] : row) {
    names += (names.empty() ? "" : ",") + k;
    params += (params.empty() ? ":" : ",:") + k;
  }
  TQuery q(dmData->conData);
  q.SetSql("insert into tItem(" + names + ") values(" + params + ")");
  for (const auto& [k, v] : row) q.SetParam(k, v);
  q.ExecSql();
  // The rowid SQLite assigned to this insert, which the header states is the item's ItemID.
  return dmData->conData.Db().getLastInsertRowid();
}

QString AddTestPicture(const std::string& num_iid, const std::string& name, const QString& label,
                       unsigned rgb) {
  TQuery q(dmData->conData);
  // The picture type, position and load flag are fixed, so each call records a downloaded main
  // picture at position 1. The URL is derived from `name`.
  q.SetSql(
      "insert into tImgInfo(num_iid, ImgType, position, FileName, IsLoadOk, url) "
      "values(:num_iid, 0, 1, :name, 1, :url)");
  q.SetParam("num_iid", num_iid);
  q.SetParam("name", name);
  q.SetParam("url", "http://img.taobaocdn.com/" + name + ".jpg");
  q.ExecSql();
  // A 160 by 160 image of one colour with the label in bold 44-pixel white text at its centre. The
  // painter is ended before saving so that all drawing is finished.
  QImage image(160, 160, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(rgb));
  QPainter p(&image);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(44);
  font.setBold(true);
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter, label);
  p.end();
  // The path comes from ItemImageFileName for the item picture folder, the same naming the grid's
  // thumbnail loader reads from.
  const QString file = QString::fromStdString(ItemImageFileName(MyComm->ImageItemPath(), name));
  image.save(file, "JPG");
  return file;
}

}  // namespace vistrel::test
