# Installation and the Debian package of the production client (Linux).
# Only velmora itself is packaged: not the demo build, the development
# service, the tools or the tests.
if(WIN32)
    return()
endif()

include(GNUInstallDirs)

# The client looks for openvpn/ beside itself, so it lives in a private
# folder; bin/velmora is a relative link to it. The openvpn/ folder holds the
# private OpenVPN copy that the package's postinst makes (velmora-openvpn-setup).
set(velmoraAppDir lib/velmora)
# Relocations resolved at start and made read-only, as Debian builds programs.
target_link_options(velmora PRIVATE LINKER:-z,relro LINKER:-z,now)
install(TARGETS velmora RUNTIME DESTINATION ${velmoraAppDir})
# A stripped install also drops the sections strip leaves (as dh_strip does).
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${velmoraAppDir}/velmora\")
    endif()
")
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/velmora-openvpn-setup DESTINATION ${velmoraAppDir})
# The kill switch's helper; the postinst gives it its group, mode and
# capabilities, and its state folder is made at boot.
target_link_options(velmora-netguard PRIVATE LINKER:-z,relro LINKER:-z,now)
install(TARGETS velmora-netguard RUNTIME DESTINATION ${velmoraAppDir})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora-netguard.tmpfiles DESTINATION lib/tmpfiles.d RENAME velmora.conf)
install(CODE "
    set(binDir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${binDir}\")
    file(CREATE_LINK ../${velmoraAppDir}/velmora \"\${binDir}/velmora\" SYMBOLIC)
")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME velmora)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)

# Manual page and changelog go in compressed, as Debian wants them.
find_program(VELMORA_GZIP gzip REQUIRED)
set(packagingOut ${PROJECT_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${packagingOut}/velmora.1.gz ${packagingOut}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packagingOut}
    COMMAND ${VELMORA_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/velmora.1 > ${packagingOut}/velmora.1.gz
    COMMAND ${VELMORA_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${packagingOut}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/velmora.1 ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
add_custom_target(velmora_package_docs ALL DEPENDS ${packagingOut}/velmora.1.gz ${packagingOut}/changelog.gz)
install(FILES ${packagingOut}/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packagingOut}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_SOURCE_DIR}/packaging/README.Debian
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "velmora")
set(CPACK_PACKAGE_VENDOR "Velmora Networks Ltd.")
set(CPACK_PACKAGE_CONTACT "velmora developers <dev@velmora.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop VPN client for the velmora service")
# Lines of the extended description stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "velmora signs in to the velmora subscription service, lists its VPN
servers with their measured round-trip times and connects to the one you
choose, through OpenVPN. While connected it shows the session time, the
traffic totals and a live chart.

Members of the group velmora may connect: the package makes a private copy
of OpenVPN that only they may run, holding the network capability a tunnel
needs.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the shared libraries: the tunnel program, the latency probe, and
# what the postinst uses for the group and the capability, and nft for the
# kill switch.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "openvpn, iputils-ping, libcap2-bin, adduser, nftables")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.velmora.net/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
