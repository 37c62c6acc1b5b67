# Windows installation and packages: velmora.exe with the Qt, OpenSSL,
# QtKeychain and MinGW runtime DLLs and the Qt plugins it loads (what
# windeployqt collects for Widgets, Network and Charts) and OpenVPN with its
# DLLs in openvpn/ (built from source by packaging/windows/build-toolchain.sh
# openvpn into VELMORA_WIN_ROOT/openvpn). "cpack" makes a zip and the NSIS installer
# velmora_installer.exe, the name the update flow downloads.

get_target_property(_qtCoreDll Qt5::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(_qtBin ${_qtCoreDll} DIRECTORY)
get_filename_component(_qtPlugins ${_qtBin}/../plugins ABSOLUTE)
get_filename_component(_opensslBin ${VELMORA_WIN_ROOT}/openssl/bin ABSOLUTE)

install(TARGETS velmora RUNTIME DESTINATION .)
install(FILES
    ${_qtBin}/Qt5Core.dll ${_qtBin}/Qt5Gui.dll ${_qtBin}/Qt5Widgets.dll
    ${_qtBin}/Qt5Network.dll ${_qtBin}/Qt5Charts.dll
    ${_qtBin}/libstdc++-6.dll ${_qtBin}/libgcc_s_seh-1.dll ${_qtBin}/libwinpthread-1.dll
    ${_opensslBin}/libssl-3-x64.dll ${_opensslBin}/libcrypto-3-x64.dll
    ${VELMORA_WIN_ROOT}/qtkeychain/bin/libqt5keychain.dll
    DESTINATION .)
install(FILES ${_qtPlugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${_qtPlugins}/styles/qwindowsvistastyle.dll DESTINATION styles)
# The loading animation is a GIF; flags are PNG (built into Qt Gui).
install(FILES ${_qtPlugins}/imageformats/qgif.dll ${_qtPlugins}/imageformats/qico.dll
    ${_qtPlugins}/imageformats/qjpeg.dll DESTINATION imageformats)
install(FILES ${_qtPlugins}/bearer/qgenericbearer.dll DESTINATION bearer)
# Qt's own texts (standard buttons, menus) in the client's languages.
get_property(_qtQmFiles GLOBAL PROPERTY VELMORA_QT_QM_FILES)
install(FILES ${_qtQmFiles} DESTINATION translations)
get_filename_component(_openvpnDir ${VELMORA_WIN_ROOT}/openvpn ABSOLUTE)
if(EXISTS ${_openvpnDir}/openvpn.exe)
    file(GLOB _openvpnDlls ${_openvpnDir}/*.dll)
    install(FILES ${_openvpnDir}/openvpn.exe ${_openvpnDlls} DESTINATION openvpn)
else()
    message(WARNING "No Windows OpenVPN in ${_openvpnDir} (packaging/windows/build-toolchain.sh openvpn): "
                    "the packages get an empty openvpn folder and cannot connect")
    install(DIRECTORY DESTINATION openvpn)
endif()

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME "velmora")
set(CPACK_PACKAGE_VENDOR "Velmora Networks Ltd.")
set(CPACK_PACKAGE_CONTACT "velmora developers <dev@velmora.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop VPN client for the velmora service")
set(CPACK_PACKAGE_FILE_NAME "velmora-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "velmora")
set(CPACK_PACKAGE_EXECUTABLES "velmora;velmora")
set(CPACK_NSIS_PACKAGE_NAME "velmora")
set(CPACK_NSIS_DISPLAY_NAME "velmora")
set(CPACK_NSIS_INSTALLED_ICON_NAME "velmora.exe")
# A 64-bit installer into the 64-bit Program Files: CPack's default 32-bit
# one does nothing on a system without 32-bit support.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# OpenVPN needs one of the adapter drivers, which only Microsoft-signed
# installers can bring: the installation says so when none is present but
# goes on (a silent install just notes it in its log). The installer is
# 64-bit, so $SYSDIR is the 64-bit System32 where drivers live.
# (CPack parses the value once more: hence the doubled backslashes.)
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  IfFileExists '$SYSDIR\\\\drivers\\\\tap0901.sys' velmoraAdapterDriverFound
  IfFileExists '$SYSDIR\\\\drivers\\\\wintun.sys' velmoraAdapterDriverFound
  IfFileExists '$SYSDIR\\\\drivers\\\\ovpn-dco.sys' velmoraAdapterDriverFound
  DetailPrint 'No VPN adapter driver (TAP-Windows, Wintun or ovpn-dco) found.'
  MessageBox MB_OK|MB_ICONINFORMATION 'velmora needs a network adapter driver for the VPN, and none is installed on this computer.$\\\\r$\\\\n$\\\\r$\\\\nInstall the TAP-Windows, Wintun or ovpn-dco adapter driver (the OpenVPN installer from openvpn.net brings them) before you connect.' /SD IDOK
  velmoraAdapterDriverFound:
")
include(${CMAKE_CURRENT_LIST_DIR}/CodeSigning.cmake)
include(CPack)
