# What a distribution installs: the program, its entry in the application menu, its icon in the
# hicolor theme and its AppStream metainfo, all under the GNU install folders.
include(GNUInstallDirs)

set(LUMKO_APP_ID "com.quistavel.Lumko")
# The menu entry starts the program where it is installed, LUMKO_INSTALLED_PROGRAM (the folder
# need not be on PATH).
set(lumko_linux_resources ${CMAKE_SOURCE_DIR}/resources/linux)
configure_file(${lumko_linux_resources}/${LUMKO_APP_ID}.desktop.in ${CMAKE_BINARY_DIR}/install/${LUMKO_APP_ID}.desktop @ONLY)
configure_file(${lumko_linux_resources}/${LUMKO_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/install/${LUMKO_APP_ID}.metainfo.xml @ONLY)

install(TARGETS lumko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/install/${LUMKO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${lumko_linux_resources}/${LUMKO_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/install/${LUMKO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(LUMKO_BUILD_TESTS)
    # Installs into a staging folder and validates what landed there.
    add_test(NAME install_staging
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSTAGING=${CMAKE_BINARY_DIR}/install-staging
                -DAPP_ID=${LUMKO_APP_ID} -DBINDIR=${CMAKE_INSTALL_BINDIR} -DDATADIR=${CMAKE_INSTALL_DATADIR}
                -P ${CMAKE_SOURCE_DIR}/cmake/CheckInstall.cmake)
endif()
