#include <QApplication>

#include "gui/main/EntrySequence.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return vistrel::RunVistrel();
}
