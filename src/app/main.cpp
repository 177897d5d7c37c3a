#include <QApplication>

#include "gui/EntrySequence.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return vistrel::RunVistrel();
}
