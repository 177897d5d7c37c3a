// Wrong: a feature window reaches into the main window; its folder and widgets are fine.
#include "gui/main/frmMain.h"
#include "gui/items/Reach.h"
#include "gui/widgets/Workbench.h"
#include "store/ItemStore.h"
#include <QWidget>
