# ---- Install and package ----------------------------------------------------------------------
# cmake --install puts the program in games/ (where Debian's "games" section keeps programs), its
# content in share/quiverfall/content (the program looks there relative to itself, so an
# unpacked package runs from any folder), and the desktop entry, icon and AppStream metadata
# where desktops look for them; the manual page is the program's own --help. content/ holds
# only what the game ships; the tests' own rigs live in tests/fixtures.
include(GNUInstallDirs)
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")  # the program always goes in stripped
install(TARGETS quiverfall RUNTIME DESTINATION games)
install(DIRECTORY content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quiverfall/content)
install(FILES dist/quiverfall.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/quiverfall.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES dist/io.github.quiverfall.Quiverfall.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants its documents compressed without a time stamp, so the same tree packs the same.
set(QF_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${QF_DOC_DIR}/quiverfall.6.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QF_DOC_DIR}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/help_to_man.py $<TARGET_FILE:quiverfall>
          ${PROJECT_VERSION} ${QF_DOC_DIR}/quiverfall.6
  COMMAND gzip -9nf ${QF_DOC_DIR}/quiverfall.6
  DEPENDS quiverfall ${CMAKE_SOURCE_DIR}/cmake/help_to_man.py
  COMMENT "Writing the manual page from --help")
add_custom_command(OUTPUT ${QF_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QF_DOC_DIR}
  COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/dist/changelog > ${QF_DOC_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog)
add_custom_target(qf_docs ALL DEPENDS ${QF_DOC_DIR}/quiverfall.6.gz ${QF_DOC_DIR}/changelog.gz)
install(FILES ${QF_DOC_DIR}/quiverfall.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES dist/copyright ${QF_DOC_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiverfall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quiverfall maintainers <maintainers@quiverfall.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual 3D runner: steer a swarm of arrows to the podium")
# The extended description; CPack puts the summary above it.
file(READ dist/description.txt qf_description)
string(STRIP "${qf_description}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
