# Warnings stay on for our own targets only; third-party headers come in as SYSTEM.
function(qorx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# One shared library per deliverable. Sources may be empty while a deliverable is not
# built yet; a placeholder keeps the target linkable. PUBLIC_LIBS are what the library's headers
# include (every component's header names Qt Core's types), and reach its users; LIBS and the
# platform, which every component registers its classes with, stay inside it.
function(qorx_component_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;LIBS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "// ${name}: no components yet\n")
    endif()
    set(sources "${stub}")
  endif()
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_PUBLIC_LIBS} PRIVATE QorxPlatform ${ARG_LIBS})
  qorx_warnings(${name})
endfunction()

# A GoogleTest executable registered with CTest, one test case per CTest entry. With SCREENS
# ("1280x720@144" ...) each test case is registered once per screen, named with it, and runs with
# QORX_X_SCREEN naming it (the X display tests' screen).
function(qorx_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SCREENS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} QorxTestSupport GTest::gtest GTest::gmock)
  qorx_warnings(${name})
  set(environment "QT_QPA_PLATFORM=offscreen;QORX_LIB_PATH=${CMAKE_BINARY_DIR}/lib")
  if(NOT ARG_SCREENS)
    # Each test case is labelled with its program, so that a stage may run one program's tests
    # (`ctest -L`). The label comes first: the environment's list runs to the end.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name} ENVIRONMENT "${environment}")
  endif()
  foreach(screen IN LISTS ARG_SCREENS)
    # One variable only: the discovery passes a property's first list element alone. The X test
    # main sets the platform itself.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_SUFFIX "@${screen}"
      PROPERTIES ENVIRONMENT "QORX_X_SCREEN=${screen}")
  endforeach()
endfunction()

# A test executable whose main creates a QApplication (widgets, painting). Its own main object
# keeps the linker from taking the console main out of QorxTestSupport.
function(qorx_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  qorx_test(${name} SOURCES ${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp ${ARG_SOURCES}
    LIBS Qt6::Widgets ${ARG_LIBS})
endfunction()

# A test executable whose QApplication runs on a real X display of its own (an Xvfb that its main
# starts, tests/support/XDisplay.h): for what only a real X server shows (the clipboard, a window
# manager, painting). Where no X server can be started its tests skip with the reason.
function(qorx_x11_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SCREENS" ${ARGN})
  qorx_test(${name} SOURCES ${PROJECT_SOURCE_DIR}/tests/support/XTestMain.cpp ${ARG_SOURCES}
    LIBS Qt6::Widgets ${ARG_LIBS} SCREENS ${ARG_SCREENS})
endfunction()

# Every shared library (into `shared`) and command library (into `modules`) that the folders below
# `dir` build: what the symbol check reads.
function(qorx_built_libraries dir shared modules)
  set(found_shared ${${shared}})
  set(found_modules ${${modules}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND found_shared $<TARGET_FILE:${target}>)
    elseif(type STREQUAL "MODULE_LIBRARY")
      list(APPEND found_modules $<TARGET_FILE:${target}>)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qorx_built_libraries(${subdir} found_shared found_modules)
  endforeach()
  set(${shared} ${found_shared} PARENT_SCOPE)
  set(${modules} ${found_modules} PARENT_SCOPE)
endfunction()
