/*
 * Maps the item's "city" and "state" through the field table, and InitData clears both after the
 * base reset.
 */
#include "api/Location.h"

namespace vistrel {

const TFieldTable& TLocation::StaticFields() {
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("city", &TLocation::city)
                                       .Add("state", &TLocation::state);
  return table;
}

void TLocation::InitData() {
  TResponseBas::InitData();
  city.clear();
  state.clear();
}

}  // namespace vistrel
