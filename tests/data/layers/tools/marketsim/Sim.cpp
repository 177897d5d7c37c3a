// Wrong: the stand-in shares no code with the program; its own header is fine.
#include "Sim.h"
#include "core/Query.h"
