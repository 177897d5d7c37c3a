# Every external library is found here, once, as an imported target.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(SQLite3 3.40 REQUIRED)
find_package(SQLiteCpp 3.2 REQUIRED)
find_package(LibXml2 2.9 REQUIRED)
find_package(CURL 7.88 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3.0 REQUIRED COMPONENTS Crypto)
find_package(JPEG REQUIRED)
find_package(RapidJSON REQUIRED)
find_package(CLI11 2.1 REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8>=10.40)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib>=0.11)
# Debian's libzip CMake file insists on the zip tools, which libzip-dev does not bring.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip>=1.7)

# RapidJSON's Debian package exports only variables; give it a target like the others.
if(NOT TARGET vistrel::rapidjson)
  add_library(vistrel::rapidjson INTERFACE IMPORTED)
  set_target_properties(vistrel::rapidjson PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${RAPIDJSON_INCLUDE_DIRS}"
    INTERFACE_COMPILE_DEFINITIONS "RAPIDJSON_HAS_STDSTRING=1")
endif()

if(VISTREL_TESTS)
  find_package(GTest 1.12 REQUIRED)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
endif()
if(VISTREL_BENCH)
  find_package(benchmark 1.7 REQUIRED)
  if(VISTREL_GUI)
    find_package(X11 REQUIRED)  # the start-up benchmark watches the windows of its own display
  endif()
endif()

if(VISTREL_GUI)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Test WebEngineCore
                                           WebEngineWidgets)
  # QScintilla ships neither a CMake package nor a pkg-config file on Debian.
  find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h
            HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS} PATH_SUFFIXES qt6)
  find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6)
  if(NOT QSCINTILLA_INCLUDE_DIR OR NOT QSCINTILLA_LIBRARY)
    message(FATAL_ERROR "QScintilla for Qt 6 not found (Debian: libqscintilla2-qt6-dev)")
  endif()
  if(NOT TARGET vistrel::qscintilla)
    add_library(vistrel::qscintilla UNKNOWN IMPORTED)
    set_target_properties(vistrel::qscintilla PROPERTIES
      IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES Qt6::Widgets)
  endif()
endif()
