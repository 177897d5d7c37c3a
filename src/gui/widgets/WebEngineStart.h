#pragma once

namespace vistrel {

// Chooses the engine's start flags for this machine. Call before the first web profile or
// page is made (the engine reads them once, when it starts); later calls do nothing.
void PrepareWebEngine();

// What PrepareWebEngine decided, for the log and the tests.
struct TWebEngineStart {
  bool SandboxOff = false;    // Chromium runs without its sandbox
  bool SoftwareOnly = false;  // no GPU: rendering and compositing in software
};
const TWebEngineStart& WebEngineStart();

}  // namespace vistrel
