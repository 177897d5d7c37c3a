/*
 * Turns a count of seconds into a clock-style text; negative counts show as zero.
 */
#include "gui/widgets/Duration.h"

namespace vistrel {

QString FormatDuration(qint64 seconds) {
  seconds = qMax<qint64>(seconds, 0);
  // For example, 3725 s gives h=1, m=2, s=5 and "1:02:05", while 125 s gives "02:05"; hours are
  // not padded.
  const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  return h > 0 ? QStringLiteral("%1:%2:%3")
                     .arg(h)
                     .arg(m, 2, 10, QLatin1Char('0'))
                     .arg(s, 2, 10, QLatin1Char('0'))
               : QStringLiteral("%1:%2")
                     .arg(m, 2, 10, QLatin1Char('0'))
                     .arg(s, 2, 10, QLatin1Char('0'));
}

}  // namespace vistrel
