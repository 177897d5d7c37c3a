// Wrong: the shared widgets know no feature window.
#include "gui/items/Reach.h"
#include "gui/widgets/Shared.h"
