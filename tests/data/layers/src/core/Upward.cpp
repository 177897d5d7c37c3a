// Wrong: the bottom layer reaches up for the item record.
#include "api/Item.h"
#include "core/Query.h"
