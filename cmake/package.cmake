# The Debian package, brenlo_<version>_amd64.deb, of what cmake/install.cmake installs:
# `./scripts/build.sh package` builds it. The libraries it links come from dpkg-shlibdeps;
# what it reads at run time is named here: Qt's Chinese texts and a font for the dialog's
# Chinese labels (without one every label is boxes).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control and test tool for a PTZ camera head and an infrared module")
set(CPACK_PACKAGE_DESCRIPTION "Brenlo sends VISCA, PELCO-D and PELCO-P commands to a pan/tilt/zoom camera
head and Modbus RTU frames to an infrared module that share one serial line, or
a network line that stands in for it (raw TCP, RFC 2217, UDP, VISCA over IP).
Three programs: brenlo, the dialog; brenlo-monitor, which prints every frame
on a line, decoded, and can answer as a camera; brenlo-send, which runs the
dialog's operations from a script and judges the answers by its exit status.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRENLO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
