/*
 * Reports whether the store holds neither an API key nor an item, treating any query error as not
 * a first start.
 */
#include "store/FirstStart.h"

#include "core/Query.h"
#include "core/dmData.h"

namespace vistrel {

bool IsFirstStart(TdmData& data) {
  try {
    TQuery q(data.conData);
    q.SetSql(
        "SELECT NOT EXISTS (SELECT 1 FROM tAppKeyInfo) AND NOT EXISTS (SELECT 1 FROM tItem) "
        "AS fresh");
    q.Open();
    return q.FieldByName("fresh").AsInt64() != 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vistrel
