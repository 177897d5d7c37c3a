// Wrong: the export and the download stand side by side; the store below both is fine.
#include "download/GetImageCls.h"
#include "store/ItemStore.h"
