// The shell knows every window.
#include "gui/items/Reach.h"
#include "gui/main/Shell.h"
#include "gui/widgets/Shared.h"
