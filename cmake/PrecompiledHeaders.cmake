# Precompiled headers: the Qt, GoogleTest and standard headers that most of a target's sources
# include, parsed once per target instead of once per source. They only save build time; a
# source still includes what it uses, so CATALOGUE_PCH=OFF builds the same program.
# Off by default for g++'s Release builds: at -O3 with the headers precompiled, g++ 12 draws
# false -Warray-bounds warnings in std::string's copies.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
  set(catalogue_pch_default OFF)
else()
  set(catalogue_pch_default ON)
endif()
option(CATALOGUE_PCH "Precompile the headers most sources include" ${catalogue_pch_default})

set(catalogue_pch_std <algorithm> <array> <chrono> <cstdint> <cstdio> <cstdlib> <functional>
    <memory> <optional> <stdexcept> <string> <string_view> <vector>)
set(catalogue_pch_qt <QAbstractItemView> <QApplication> <QLabel> <QLineEdit> <QListView>
    <QPointer> <QPushButton> <QString> <QTimer> <QTreeView> <QWidget>)
set(catalogue_pch_test <gtest/gtest.h> <filesystem> <fstream> <thread>)

# catalogue_precompile(TARGET KIND...): precompiles the header sets KIND names (std, qt, test,
# qttest) for TARGET's C++ sources.
function(catalogue_precompile target)
  if(NOT CATALOGUE_PCH)
    return()
  endif()
  set(headers ${catalogue_pch_std})
  foreach(kind ${ARGN})
    if(kind STREQUAL "qt")
      list(APPEND headers ${catalogue_pch_qt})
    elseif(kind STREQUAL "test")
      list(APPEND headers ${catalogue_pch_test})
    elseif(kind STREQUAL "qttest")
      list(APPEND headers ${catalogue_pch_qt} ${catalogue_pch_test} <QTest>)
    elseif(NOT kind STREQUAL "std")
      message(FATAL_ERROR "catalogue_precompile: unknown header set ${kind}")
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
