# A profile-guided build (GCC) of the libraries a conversion run and generate-xml spend their time in, as
# scripts/setup.sh makes it:
#   QORX_PGO=GENERATE  builds them instrumented: every process that loads them adds its counts to
#                      the profile files (.gcda) beside their objects in this tree when it ends
#                      (scripts/pgo-train.sh runs the training scripts of bench/training);
#   QORX_PGO=USE       builds them with the profile that training left in the tree QORX_PGO_DIR,
#                      copied beside this tree's objects: that is where GCC looks for it, and where
#                      ccache finds it to make it part of an object's key;
#   QORX_PGO=OFF       the default: no profile.
set(QORX_PGO OFF CACHE STRING "Profile-guided build of the runner's and the XML generator's libraries (GCC): OFF, GENERATE or USE")
set_property(CACHE QORX_PGO PROPERTY STRINGS OFF GENERATE USE)
set(QORX_PGO_DIR "" CACHE PATH "With QORX_PGO=USE: the build tree configured with QORX_PGO=GENERATE that the training ran in")

# The profile files of `target` under `tree`, relative to the target's object folder there
# (GCC names each after its object: db/Database.cpp.o, db/Database.cpp.gcda).
function(qorx_pgo_object_folder target tree result)
  get_target_property(binary_dir ${target} BINARY_DIR)
  file(RELATIVE_PATH relative ${CMAKE_BINARY_DIR} ${binary_dir})
  set(${result} "${tree}/${relative}/CMakeFiles/${target}.dir" PARENT_SCOPE)
endfunction()

function(qorx_pgo_use targets)
  if(NOT IS_DIRECTORY "${QORX_PGO_DIR}")
    message(FATAL_ERROR "QORX_PGO=USE needs QORX_PGO_DIR, the trained QORX_PGO=GENERATE build tree")
  endif()
  # A function the training did not run is optimised as without a profile, not for size
  # (-fprofile-partial-training): the other commands call these libraries too. The option goes to
  # the compiler proper through a spec, because ccache (4.7) refuses to cache a command line that
  # holds a profile option it does not know, and this one it does not.
  set(specs "${CMAKE_BINARY_DIR}/CMakeFiles/qorx-pgo.specs")
  file(CONFIGURE OUTPUT "${specs}" CONTENT "*cc1plus:\n+ %{fprofile-use:-fprofile-partial-training}\n\n")
  set(copies)
  foreach(target IN LISTS targets)
    qorx_pgo_object_folder(${target} "${QORX_PGO_DIR}" trained)
    qorx_pgo_object_folder(${target} "${CMAKE_BINARY_DIR}" objects)
    file(GLOB_RECURSE profiles RELATIVE "${trained}" "${trained}/*.gcda")
    if(NOT profiles)
      message(FATAL_ERROR "No profile of ${target} under ${trained}: build that tree's target pgo_training "
                          "and run scripts/pgo-train.sh on it first")
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(profile IN LISTS profiles)
      # Only our own sources: the sources moc generates lie in each tree's own folder, and their
      # functions, which a run hardly calls, would not match the counts taken under the other one.
      string(REGEX REPLACE "\\.gcda$" "" source "${profile}")
      if(NOT EXISTS "${source_dir}/${source}")
        continue()
      endif()
      add_custom_command(OUTPUT "${objects}/${profile}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${trained}/${profile}" "${objects}/${profile}"
        DEPENDS "${trained}/${profile}"
        VERBATIM)
      list(APPEND copies "${objects}/${profile}")
      # A new profile compiles the object again; a training that gave the same counts does not
      # (the copy keeps its time when its bytes are the same, and ninja looks again).
      set_property(SOURCE "${source_dir}/${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY
        OBJECT_DEPENDS "${objects}/${profile}")
    endforeach()
    # A source changed since the training warns and drops its stale counts instead of failing.
    # Inlined as the profile says, Qt's string builder shows GCC copies into an empty string that
    # the code never makes: those warnings come from the profile, and the build without one keeps
    # them.
    target_compile_options(${target} PRIVATE -fprofile-use "-specs=${specs}" -Wno-missing-profile
      -Wno-error=coverage-mismatch -Wno-stringop-overflow -Wno-array-bounds)
  endforeach()
  add_custom_target(qorx_pgo_profile DEPENDS ${copies})
  foreach(target IN LISTS targets)
    add_dependencies(${target} qorx_pgo_profile)
  endforeach()
endfunction()

# Builds `targets` as QORX_PGO says.
function(qorx_profile_guided)
  if(QORX_PGO STREQUAL "OFF")
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "QORX_PGO=${QORX_PGO} needs GCC; this build uses ${CMAKE_CXX_COMPILER_ID}")
  endif()
  if(QORX_PGO STREQUAL "GENERATE")
    foreach(target IN LISTS ARGN)
      # The runs are single-threaded, and the counters are plain ones, not atomic, as GCC makes
      # them without -pthread (-fprofile-update=single, which ccache 4.7 would not cache).
      target_compile_options(${target} PRIVATE -fprofile-generate)
      target_link_options(${target} PRIVATE -fprofile-generate)
    endforeach()
  elseif(QORX_PGO STREQUAL "USE")
    qorx_pgo_use("${ARGN}")
  else()
    message(FATAL_ERROR "QORX_PGO is OFF, GENERATE or USE, not ${QORX_PGO}")
  endif()
endfunction()
