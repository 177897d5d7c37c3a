#pragma once

namespace vistrel {

// Chooses the engine's start flags for this machine. Call before the first web profile or
// page is made (the engine reads them once, when it starts); later calls do nothing.
void PrepareWebEngine();

}  // namespace vistrel
