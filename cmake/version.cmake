# The program's version (the about panel and --version show it, the package carries it) and
# the commit it was built from. The commit is looked up at every build, not at configure time,
# so a tree that stays configured across commits still names the right one; the header is
# rewritten only when the commit changes, so nothing else rebuilds.
set(QF_BUILD_INFO_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(qf_build_commit
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUT=${QF_BUILD_INFO_DIR}/build_commit.h -P ${CMAKE_SOURCE_DIR}/cmake/build_commit.cmake
  BYPRODUCTS ${QF_BUILD_INFO_DIR}/build_commit.h
  COMMENT "Looking up the build's commit")

function(qf_add_build_info target)
  target_compile_definitions(${target} PUBLIC QF_VERSION="${PROJECT_VERSION}")
endfunction()

function(qf_use_build_commit target)
  target_include_directories(${target} PRIVATE ${QF_BUILD_INFO_DIR})
  add_dependencies(${target} qf_build_commit)
endfunction()
