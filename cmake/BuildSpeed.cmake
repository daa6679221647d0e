# Build time: most of it went into parsing the same standard, test and Qt
# headers once per source and emitting their templates and debug information
# again in every object, and the rest into linking seventy programs with the
# debug information of every library. Each library and program compiles its
# sources in batches (unity build) over a precompiled header of what they all
# include, and links with lld where the compiler can use it. The batches and
# headers are target settings laid over every target at the end of the top
# CMakeLists, so the folders' own lists stay as they are. Building with
# -DLUVORA_UNITY_BUILD=OFF compiles every source alone, which is how a missing
# include shows.
option(LUVORA_UNITY_BUILD "Compile each target's sources in batches" ON)
# Each batch instantiates again the templates its sources share (the test
# macros' above all): a clean build in batches of sixteen took about a
# twentieth less processor time than in batches of eight, and in batches of
# thirty-two no less than in sixteen.
set(LUVORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources in one batch of a unity build")
option(LUVORA_PCH "Precompile the headers every source of a target includes" ON)
option(LUVORA_LLD "Link with lld when the compiler can" ON)
# Once headers were precompiled, four fifths of a test batch's time went into
# optimizing the code the test macros expand to and describing it for the
# debugger. With this on, a RelWithDebInfo build compiles the tests at -Og
# (still optimizing, so the uninitialized-use warnings keep their analysis),
# the tests and benchmarks with line tables only (a backtrace still names file
# and line), and the program's own code without tracking where each variable
# lives at every instruction (about a fifth of its time); its types, lines and
# most variables are still described.
option(LUVORA_LIGHT_CODEGEN "Spend less of a RelWithDebInfo build on optimizing tests and on debug information" ON)

if(LUVORA_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld LUVORA_HAVE_LLD)
  if(LUVORA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Sources that cannot share a batch with their neighbours: names of their own
# at file scope that another source of the target defines too (paths from
# the top of the tree). A new source that clashes so fails its batch with a
# redefinition; it goes on this list.
set(luvora_unity_skip_sources
  app/Blank_Frm.cpp
  app/DB_Frm.cpp
  app/Instr_Frm.cpp
  app/TeamBlank_FrmGrid.cpp
  app/Test_Frm.cpp
  app/results/Result_Frm.cpp
  bench/richtext/QtViewerPeer.cpp
  bench/richtext/TypingBench.cpp
  bench/vtree/RecordsTestee.cpp
  controls/vtree/VirtualStringTreeExport.cpp
  controls/vtree/VirtualTreesClipboard.cpp
  controls/vtree/VirtualTreesSelection.cpp
  platform/canvas/Canvas.cpp
  platform/gui/Activation.cpp
  platform/gui/ComCtrlsRichEdit.cpp
  platform/gui/Docking.cpp
  platform/gui/FormsPlacement.cpp
  platform/gui/QtDialogs.cpp
  platform/win/Drives.cpp
  platform/win/RegistryFile.cpp
  richtext/editor/edit/RVERVDataDelete.cpp
  richtext/editor/edit/RVERVDataInsert.cpp
  richtext/editor/edit/RVERVDataMove.cpp
  richtext/editor/edit/RVERVDataTyping.cpp
  richtext/editor/tables/RVTableResize.cpp
  richtext/editor/tables/RVTableRvf.cpp
  richtext/engine/document/CRVDataCheck.cpp
  richtext/engine/formats/rvf/RVRvfFuncs.cpp
  richtext/engine/items/RVItemLayout.cpp
  richtext/engine/style/RVBorders.cpp
  richtext/engine/style/RVFontInfo.cpp
  richtext/engine/text/RVUni.cpp
  richtext/print/control/PreviewRVFrm.cpp
  tests/app/MainWindowTest.cpp
  tests/controls/vtree/DragDropTest.cpp
  tests/controls/vtree/StreamTest.cpp
  tests/controls/vtree/WindowTest.cpp
  tests/platform/gui/ActivationTest.cpp
  tests/platform/gui/CursorsTest.cpp
  tests/platform/gui/HintsTest.cpp
  tests/platform/gui/InputTest.cpp
  tests/platform/gui/LayoutTest.cpp
  tests/platform/gui/MenusTest.cpp
  tests/platform/gui/RealWindowTest.cpp
  tests/platform/gui/StdCtrlsTest.cpp
  tests/platform/gui/WidgetStateTest.cpp
  tests/richtext/editor/control/RVEditDragDropTest.cpp
  tests/richtext/editor/control/RVEditResizeTest.cpp
  tests/richtext/editor/control/RVEditTest.cpp
  tests/richtext/editor/control/RVTableControlsTest.cpp
  tests/richtext/editor/control/RVTableFocusTest.cpp
  tests/richtext/editor/control/RVTableInplaceEditTest.cpp
  tests/richtext/engine/document/CRVDataTest.cpp
  tests/richtext/engine/html/RVHtmlReadBackTest.cpp
  tests/richtext/engine/items/RVGraphicTest.cpp
  tests/richtext/engine/items/RVItemTest.cpp
  tests/richtext/engine/layout/CRVFDataPartialTest.cpp
  tests/richtext/engine/layout/CRVFDataQtTest.cpp
  tests/richtext/engine/lines/DLinesTest.cpp
  tests/richtext/engine/paint/RVBackTest.cpp
  tests/richtext/engine/text/RVFuncsTest.cpp
  tests/richtext/engine/text/RVUniTest.cpp
  tests/richtext/engine/view/ViewerTest.cpp
  tests/richtext/import/rtf/RVRTFListsTest.cpp
  tests/richtext/print/control/RVSpinEditTest.cpp
  tests/richtext/print/control/ZoroZudoActionsPrintTest.cpp
  tests/util/JvAppStorageTest.cpp
  util/JvWndProcHook.cpp
)

# Headers that every source of a kind includes, or nearly.
set(luvora_pch_std
  <algorithm> <cstdint> <cstring> <functional> <map> <memory> <optional> <string> <string_view> <utility>
  <vector>)
set(luvora_pch_tests <gtest/gtest.h>)
set(luvora_pch_qt_gui <QColor> <QFont> <QFontMetrics> <QImage> <QPainter> <QString>)
set(luvora_pch_qt_widgets <QApplication> <QEvent> <QWidget>)

function(luvora_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    luvora_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Kind: tests (with the fuzz targets), bench or code.
function(luvora_light_codegen target kind)
  if(NOT LUVORA_LIGHT_CODEGEN OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  if(kind STREQUAL "tests")
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
  elseif(kind STREQUAL "bench")
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-g1>")
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-fno-var-tracking-assignments>")
  endif()
endfunction()

# The target that precompiles the headers for every target of one kind linking
# the same Qt libraries (g++ only): a library of one empty source, so that a
# target taking its header waits for that header alone. g++ takes a shared
# header whatever other macros a target defines, as long as the headers do
# not use them; clang refuses one made with other definitions.
function(luvora_shared_pch kind qt headers out)
  string(MD5 key "${kind};${qt};${headers}")
  string(SUBSTRING ${key} 0 8 key)
  set(owner luvora_pch_${key})
  if(NOT TARGET ${owner})
    set(source ${PROJECT_BINARY_DIR}/pch/${owner}.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// The source of a target that only precompiles headers for others.\n")
    endif()
    add_library(${owner} STATIC ${source})
    # The folders found these packages for themselves; their targets are
    # seen only there.
    list(TRANSFORM qt REPLACE "^Qt6::" "" OUTPUT_VARIABLE components)
    if(components)
      find_package(Qt6 REQUIRED COMPONENTS ${components})
      target_link_libraries(${owner} PRIVATE ${qt})
    endif()
    if("${luvora_pch_tests}" IN_LIST headers)
      find_package(GTest REQUIRED)
      target_link_libraries(${owner} PRIVATE GTest::gtest)
    endif()
    if(qt)
      target_compile_definitions(${owner} PRIVATE QT_NO_KEYWORDS)
    endif()
    luvora_light_codegen(${owner} ${kind})
    target_precompile_headers(${owner} PRIVATE ${headers})
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

function(luvora_speed_up_build)
  luvora_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY" AND NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    get_target_property(dir ${target} SOURCE_DIR)
    list(TRANSFORM sources PREPEND "${dir}/" REGEX "^[^/]")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(kind code)
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      set(kind ${CMAKE_MATCH_1})
    endif()
    luvora_light_codegen(${target} ${kind})
    # Qt's signal keywords are macros that would rewrite a plain variable
    # named slots in a neighbour of the batch or after the precompiled header.
    if((LUVORA_UNITY_BUILD OR LUVORA_PCH) AND links MATCHES "Qt6::")
      target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
    endif()
    # Objects the target compiles: one per batch and one per source kept
    # apart.
    set(objects ${count})
    if(LUVORA_UNITY_BUILD AND count GREATER 1)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUVORA_UNITY_BATCH_SIZE})
      set(apart 0)
      foreach(source ${luvora_unity_skip_sources})
        if("${PROJECT_SOURCE_DIR}/${source}" IN_LIST sources)
          set_source_files_properties(${PROJECT_SOURCE_DIR}/${source} TARGET_DIRECTORY ${target}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
          math(EXPR apart "${apart} + 1")
        endif()
      endforeach()
      math(EXPR objects "(${count} - ${apart} + ${LUVORA_UNITY_BATCH_SIZE} - 1) / ${LUVORA_UNITY_BATCH_SIZE} + ${apart}")
      # g++ takes every source of a batch for a header and would warn about
      # each test fixture and helper type of an anonymous namespace; building
      # with LUVORA_UNITY_BUILD=OFF still shows the warning where it is due.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
    # A precompiled header costs about what parsing its headers twice does.
    if(NOT LUVORA_PCH OR objects LESS 3)
      continue()
    endif()
    set(headers ${luvora_pch_std})
    if("GTest::gtest" IN_LIST links OR "GTest::gtest_main" IN_LIST links)
      list(APPEND headers ${luvora_pch_tests})
    endif()
    # Qt only where Qt may be included: the platform layer and the tests that
    # drive a widget themselves.
    if(dir MATCHES "^${PROJECT_SOURCE_DIR}/(platform|tests)/")
      if("Qt6::Gui" IN_LIST links OR "Qt6::Widgets" IN_LIST links)
        list(APPEND headers ${luvora_pch_qt_gui})
      endif()
      if("Qt6::Widgets" IN_LIST links)
        list(APPEND headers ${luvora_pch_qt_widgets})
      endif()
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(qt ${links})
      list(FILTER qt INCLUDE REGEX "^Qt6::")
      # Qt's test library defines the folder a test is built in, which none
      # of the precompiled headers reads.
      list(REMOVE_ITEM qt Qt6::Test)
      list(SORT qt)
      luvora_shared_pch("${kind}" "${qt}" "${headers}" owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
      continue()
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    # Without its time stamp a header clang precompiled can come out of the
    # compiler cache and still be taken.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endforeach()
endfunction()
