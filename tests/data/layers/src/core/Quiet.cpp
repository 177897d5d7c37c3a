// Wrong: the core never includes a Qt header.
#include <QString>
#include <string>
