/*
 * Builds the field table of TSku, which maps each reply key to the TSku member it fills. The table
 * starts from the base record's fields and adds the eleven SKU keys. Fields() serves the same
 * table to every TSku.
 */
#include "api/Sku.h"

namespace vistrel {

const TFieldTable& TSku::StaticFields() {
  // A function-local static is built once, on the first call, and C++ makes that first build safe
  // across threads. Each Add pairs a JSON key with the member that key fills, so a key added here
  // reaches no member without a matching declaration in the header.
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("properties_name", &TSku::properties_name)
                                       .Add("with_hold_quantity", &TSku::with_hold_quantity)
                                       .Add("sku_id", &TSku::sku_id)
                                       .Add("iid", &TSku::iid)
                                       .Add("num_iid", &TSku::num_iid)
                                       .Add("properties", &TSku::properties)
                                       .Add("quantity", &TSku::quantity)
                                       .Add("price", &TSku::price)
                                       .Add("outer_id", &TSku::outer_id)
                                       .Add("created", &TSku::created)
                                       .Add("modified", &TSku::modified);
  return table;
}

}  // namespace vistrel
