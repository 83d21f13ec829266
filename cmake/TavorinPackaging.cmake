# Install rules and the Debian packages: the programs, their man pages, the
# desktop entry, the icon, the AppStream metainfo and the licence. The server
# tavorin-cloud ("cloud" component) and the gateway ("gateway") are packages
# of their own, without the client's desktop dependencies.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME client)

set(TAVORIN_APP_ID org.tavorin.Tavorin)
set(TAVORIN_HOMEPAGE "https://tavorin.example.org" CACHE STRING "Project home page, for the package metadata")
set(TAVORIN_SCREENSHOT_URL "${TAVORIN_HOMEPAGE}/screenshots" CACHE STRING
    "Where the screenshots of docs/ are published, for the AppStream metainfo")
set(TAVORIN_MAINTAINER "Tavorin developers <maintainers@tavorin.example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(tavorin_programs tavorin tavorin-cli tavorin-devsim)
install(TARGETS ${tavorin_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tavorin-cloud)
    list(APPEND tavorin_programs tavorin-cloud)
    set(tavorin_component_tavorin-cloud cloud)
    install(TARGETS tavorin-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cloud)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/cloud/deploy/tavorin-cloud.service
            DESTINATION lib/systemd/system COMPONENT cloud)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/cloud/deploy/tavorin-cloud.conf
            DESTINATION /etc/tavorin-cloud COMPONENT cloud)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/cloud/README.md
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavorin-cloud COMPONENT cloud)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavorin-cloud RENAME copyright COMPONENT cloud)
endif()

# The gateway is a package of its own, so that a server installs it without
# Qt Widgets: the program, its service with its own user, an example config.
set(gateway_resources ${PROJECT_SOURCE_DIR}/resources/gateway)
install(TARGETS tavorin-gateway RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gateway)
install(FILES ${gateway_resources}/tavorin-gateway.service
        DESTINATION lib/systemd/system COMPONENT gateway)
install(FILES ${gateway_resources}/tavorin-gateway.sysusers
        DESTINATION lib/sysusers.d RENAME tavorin-gateway.conf COMPONENT gateway)
install(FILES ${gateway_resources}/tavorin-gateway.conf
        DESTINATION /etc/tavorin-gateway COMPONENT gateway)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavorin-gateway RENAME copyright COMPONENT gateway)

# The installed desktop entry also tells the program it is an installed copy
# (see AppPaths.h), so its file name follows the application id.
install(FILES ${PROJECT_SOURCE_DIR}/resources/${TAVORIN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tavorin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TAVORIN_APP_ID}.svg)
configure_file(${PROJECT_SOURCE_DIR}/resources/${TAVORIN_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${TAVORIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${TAVORIN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavorin RENAME copyright)

# Man pages from each program's own --help, so that they never drift apart.
find_program(HELP2MAN help2man)
if(HELP2MAN)
    set(tavorin_summary_tavorin "desktop client for networked IO controllers")
    set(tavorin_summary_tavorin-cli "read and switch Tavorin IO controllers from scripts")
    set(tavorin_summary_tavorin-devsim "simulated IO controllers for trying and testing Tavorin")
    set(tavorin_summary_tavorin-cloud "cloud account and relay server for Tavorin")
    set(tavorin_summary_tavorin-gateway "Tavorin IO controllers on MQTT (Home Assistant) and Modbus TCP")
    set(man_pages)
    set(cloud_man_pages)
    set(gateway_man_pages)
    foreach(program ${tavorin_programs} tavorin-gateway)
        set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
        # Run through PATH so that the usage line names the program, not the build folder.
        add_custom_command(OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
            COMMAND ${CMAKE_COMMAND} -E env "PATH=$<TARGET_FILE_DIR:${program}>:$ENV{PATH}"
                    QT_QPA_PLATFORM=offscreen
                    ${HELP2MAN} --no-info --no-discard-stderr
                    --version-string=${PROJECT_VERSION}
                    "--name=${tavorin_summary_${program}}"
                    --output=${PROJECT_BINARY_DIR}/man/${program}.1 ${program}
            COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/man/${program}.1
            DEPENDS ${program}
            COMMENT "Man page of ${program}"
            VERBATIM)
        if(tavorin_component_${program} STREQUAL cloud)
            list(APPEND cloud_man_pages ${page})
        elseif(program STREQUAL tavorin-gateway)
            list(APPEND gateway_man_pages ${page})
        else()
            list(APPEND man_pages ${page})
        endif()
    endforeach()
    add_custom_target(manpages ALL DEPENDS ${man_pages} ${cloud_man_pages} ${gateway_man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(cloud_man_pages)
        install(FILES ${cloud_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cloud)
    endif()
    install(FILES ${gateway_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gateway)
else()
    message(STATUS "help2man not found: no man pages (scripts/bootstrap installs it)")
endif()

set(CPACK_PACKAGE_NAME tavorin)
set(CPACK_PACKAGE_VENDOR "Tavorin developers")
set(CPACK_PACKAGE_CONTACT "${TAVORIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for networked IO controllers")
set(CPACK_PACKAGE_DESCRIPTION
    "Finds IO controllers on the local network, switches their outputs, reads their inputs and registers, sets PWM channels, learns infrared codes and edits their timed tasks. Includes tavorin-devsim, simulated controllers to try the program with.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${TAVORIN_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Three packages: tavorin (the client and its tools), tavorin-cloud and
# tavorin-gateway; the two servers without the client's desktop dependencies.
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME tavorin)
set(CPACK_DEBIAN_CLIENT_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENTS_ALL client gateway)
if(TARGET tavorin-cloud)
    list(APPEND CPACK_COMPONENTS_ALL cloud)
    set(CPACK_DEBIAN_CLOUD_PACKAGE_NAME tavorin-cloud)
    set(CPACK_DEBIAN_CLOUD_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_CLOUD_PACKAGE_SECTION net)
    set(CPACK_COMPONENT_CLOUD_DESCRIPTION
        "Cloud account server and relay for Tavorin\nHosts the accounts, device lists, pictures, news and feedback of the Tavorin client, and relays its connections to devices behind a LAN. A systemd unit (tavorin-cloud.service) runs it as a user of its own; /etc/tavorin-cloud/tavorin-cloud.conf holds its settings.")
    # Qt loads the SQL drivers as plugins, which dpkg-shlibdeps cannot see.
    set(CPACK_DEBIAN_CLOUD_PACKAGE_DEPENDS "libqt6sql6-sqlite")
    set(CPACK_DEBIAN_CLOUD_PACKAGE_SUGGESTS "libqt6sql6-psql, postgresql")
    file(WRITE ${PROJECT_BINARY_DIR}/cloud-control/conffiles "/etc/tavorin-cloud/tavorin-cloud.conf\n")
    set(CPACK_DEBIAN_CLOUD_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/cloud-control/conffiles)
endif()
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
# The Chinese texts want a font and Qt's own translations of its dialogs.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_GATEWAY_PACKAGE_NAME tavorin-gateway)
set(CPACK_DEBIAN_GATEWAY_PACKAGE_SECTION net)
set(CPACK_COMPONENT_GATEWAY_DESCRIPTION
    "Tavorin IO controllers on MQTT and Modbus TCP\nKeeps a session to each configured controller and shows its outputs, inputs, PWM channels and registers on an MQTT broker, with Home Assistant discovery, and as a Modbus TCP server. A headless service without Qt Widgets.")
set(CPACK_DEBIAN_GATEWAY_PACKAGE_RECOMMENDS "mosquitto")
set(CPACK_DEBIAN_GATEWAY_PACKAGE_CONTROL_EXTRA
    "${gateway_resources}/postinst;${PROJECT_BINARY_DIR}/gateway-conffiles/conffiles")
file(WRITE ${PROJECT_BINARY_DIR}/gateway-conffiles/conffiles "/etc/tavorin-gateway/tavorin-gateway.conf\n")
include(CPack)
