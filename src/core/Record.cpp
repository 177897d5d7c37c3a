/*
 * Finds a field by name, ignoring case, with a linear scan; the first match wins.
 */
#include "core/Record.h"

#include <strings.h>

namespace vistrel {

const TFieldDef* TFieldTable::Find(const std::string& name) const {
  for (const auto& d : FDefs)
    if (strcasecmp(d.Name.c_str(), name.c_str()) == 0) return &d;
  return nullptr;
}

}  // namespace vistrel
