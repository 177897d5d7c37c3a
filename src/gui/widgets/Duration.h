#pragma once
#include <QString>

namespace vistrel {

// A span of time as the windows' progress lines show it: "mm:ss", or "h:mm:ss" from an hour on.
QString FormatDuration(qint64 seconds);

}  // namespace vistrel
