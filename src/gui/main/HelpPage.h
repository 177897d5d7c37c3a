#pragma once
#include <QString>

namespace vistrel {

// The program's own help: the user guide it carries (README.md, a resource) as an HTML page
// titled "使用帮助". Empty, with what is missing in `missing`, when the program was built
// without it.
QString HelpHtml(QString* missing = nullptr);

}  // namespace vistrel
