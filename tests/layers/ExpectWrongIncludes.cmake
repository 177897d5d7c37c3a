# Runs the include check over tests/data/layers: it must fail, name each wrong include there and
# pass over the allowed ones.
execute_process(COMMAND ${PYTHON} ${SCRIPT} --root ${ROOT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed wrong includes")
endif()
foreach(expected
    "src/core/Upward.cpp:2: core may not include api/Item.h"
    "src/core/Quiet.cpp:2: core may not include the Qt header <QString>"
    "src/export/Sideways.cpp:2: export may not include download/GetImageCls.h"
    "src/gui/items/Reach.cpp:2: gui/items may not include gui/main/frmMain.h"
    "src/gui/widgets/Shared.cpp:2: gui/widgets may not include gui/items/Reach.h"
    "tools/marketsim/Sim.cpp:3: the stand-in includes nothing outside tools/marketsim"
    "6 wrong include")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${expected}")
  endif()
endforeach()
