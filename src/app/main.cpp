#include <QApplication>
#include <iostream>

#include "gui/main/EntrySequence.h"

int main(int argc, char** argv) {
  // --help and --version answer before Qt looks for a display.
  vistrel::TDesktopOptions options;
  if (auto status = vistrel::ReadDesktopOptions(argc, argv, options, std::cout, std::cerr))
    return *status;
  QApplication app(argc, argv);
  return vistrel::RunVistrel(options);
}
