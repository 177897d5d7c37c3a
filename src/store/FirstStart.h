#pragma once

namespace vistrel {

class TdmData;

// True while the seller has set nothing up: no API key and no item in the store. The desktop
// program then opens with its guide instead of an empty page. False on a database error.
bool IsFirstStart(TdmData& data);

}  // namespace vistrel
