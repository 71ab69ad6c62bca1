# The Debian packages of what cmake/install.cmake installs, one per component:
#   brenlo-tools_<version>_amd64.deb  brenlo-monitor and brenlo-send (a test station needs
#                                     nothing of the desktop)
#   brenlo_<version>_amd64.deb        the dialog, which depends on brenlo-tools of its version
# `./scripts/build.sh package` builds both. The libraries each links come from dpkg-shlibdeps;
# what the dialog reads at run time is named here: a font for its Chinese labels (without one
# every label is boxes) and, recommended, Qt's Chinese texts (without them Qt's own buttons
# stay English). With SOURCE_DATE_EPOCH set, as build.sh sets it from the commit, every time
# in the packages is that one, so two builds of one commit give the same files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brenlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools dialog)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRENLO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Each description's first line is its package's summary.
set(lines "Brenlo sends VISCA, PELCO-D and PELCO-P commands to a pan/tilt/zoom camera
head and Modbus RTU frames to an infrared module that share one serial line, or
a network line that stands in for it (raw TCP, RFC 2217, UDP, VISCA over IP).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME brenlo-tools)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tools to test a PTZ camera head and an infrared module
${lines}
This package holds the two command-line programs, for test stations with or
without a desktop: brenlo-monitor, which prints every frame on a line, decoded,
and can answer as a camera; brenlo-send, which runs the dialog's operations
from a script and judges the answers by its exit status.")

set(CPACK_DEBIAN_DIALOG_PACKAGE_NAME brenlo)
set(CPACK_DEBIAN_DIALOG_DESCRIPTION "control and test tool for a PTZ camera head and an infrared module
${lines}
This package holds the dialog, with its menu entry: the pan/tilt pad, zoom and
focus, presets, the infrared module's buttons, a hex console and a log of
every frame on the line, judged.")
set(CPACK_DEBIAN_DIALOG_PACKAGE_DEPENDS "brenlo-tools (= ${PROJECT_VERSION}), fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_DIALOG_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
